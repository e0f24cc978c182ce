/* Ids of the settings dialogs: fonts and display. */
#ifndef TIVOR_RES_SETTINGS_H
#define TIVOR_RES_SETTINGS_H

/* Font Settings. */
#define IDD_FONTSETTINGS 6211
#define IDC_FS_APPLYTO 6142
#define IDC_FS_FACE 1136
#define IDC_FS_STYLE 1137
#define IDC_FS_SIZE 1138
#define IDC_FS_APPLY 1026
#define IDC_FS_SAMPLE 1092
#define IDC_HELPBUTTON 6002

/* Display Settings. */
#define IDD_DISPLAYSETTINGS 6206
#define IDC_DS_SMALL 6092
#define IDC_DS_STANDARD 6093
#define IDC_DS_WRAP 6031
#define IDC_DS_BEEP 6144
#define IDC_DS_NEWKEYS 6145
#define IDC_DS_AUTOINDENT 6146

/* Colour Settings. */
#define IDD_COLOURSETTINGS 6207
#define IDC_CS_ITEM 6018
#define IDC_CS_APPLY 6091
#define IDC_CS_DEFAULTS 6339

/* Signature Editor and New Signature. */
#define IDD_SIGNATURES 6191
#define IDC_SG_LIST 6018
#define IDC_SG_EDITOR 6031
#define IDC_SG_NEW 6249
#define IDC_SG_DELETE 6026
#define IDC_SG_NOTE 6400
#define IDD_NEWSIGNATURE 6326
#define IDC_NS_NAME 6031
#define IDS_SAVESIGNATURE 9610

/* Change Directory. */
#define IDD_CHANGEDIR 6341
#define IDC_CD_PROMPT 6363
#define IDC_CD_EDIT 6031
#define IDC_CD_TREE 6167
#define IDC_CD_DRIVES 6168
#define IDC_CD_HIDDEN 6169

/* Directories, Associate Directories, Associate Directory. */
#define IDD_DIRECTORIES 6177
#define IDC_DR_DATA 6164
#define IDC_DR_DOWNLOAD 6165
#define IDC_DR_SCRIPT 6166
#define IDC_DR_ARCHIVE 6167
#define IDC_DR_UPLOAD 6168
#define IDC_DR_ASSOCIATE 6003
#define IDC_DR_CHANGE 6004
#define IDD_ASSOCIATEDIRS 6323
#define IDC_AD_LIST 6018
#define IDC_AD_NEW 6249
#define IDC_AD_DELETE 6026
#define IDC_AD_EDIT 6031
#define IDD_ASSOCIATEDIR 6324
#define IDC_AS_EXT 6320
#define IDC_AS_DIR 6032
#define IDS_DATADIRBUSY 9612
#define IDS_DATADIRNOTSAVED 9613

/* The font names of the Font Settings list, in its order. */
#define IDS_FONTNAME_FIRST 9600

#endif
