// Ids of the test menus and accelerators.
#define IDM_OPEN 101
#define IDM_SAVE 102
#define IDM_EXIT 103
#define IDM_WRAP 104
#define IDM_FONT 105
#define IDM_ABOUT 106
#define IDM_REFRESH 200
