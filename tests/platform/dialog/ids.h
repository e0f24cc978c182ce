// Ids of the test dialog (shared by the resource script and the tests).
#define IDD_KEYS 100
#define IDD_BROKEN 101
#define IDD_PLAIN 102
#define IDD_WITHMENU 103
#define IDC_NAMELBL 200
#define IDC_NAME 201
#define IDC_FIRST 202
#define IDC_COLOURBOX 203
#define IDC_RED 204
#define IDC_GREEN 205
#define IDC_BLUE 206
#define IDC_WRAP 207
#define IDC_OFF 208
#define IDC_NOPREFIX 209
