/* Ids of the program's own controls: tool bar faces and texts, cursors. */
#ifndef TIVOR_RES_CONTROLS_H
#define TIVOR_RES_CONTROLS_H

/* Tool bar button face strips, 10 faces of 24 x 20 each. */
#define IDB_TOOLFACES0 6307
#define IDB_TOOLFACES1 6308
#define IDB_TOOLFACES2 6309
#define IDB_TOOLFACES3 6310
#define IDB_TOOLFACES4 6311
#define IDB_TOOLFACES5 6312
#define IDB_TOOLFACES6 6313
#define IDB_TOOLFACES7 6314
#define IDB_TOOLFACES8 6315
#define IDB_TOOLFACES9 6340
#define IDB_TOOLFACES10 6341
#define IDB_TOOLFACES11 6342

/* The header bar's divider cursor. */
#define IDC_HEADERDIVIDER 6170

/* Configure Toolbar dialog. */
#define IDD_CONFIGURETOOLBAR 6311
#define IDC_TB_CATEGORY 6375
#define IDC_TB_TOOLS 6018
#define IDC_TB_HELP 6379

/* Assign Button dialog: what the spare button runs. */
#define IDD_ASSIGNBUTTON 6362
#define IDC_AB_ADDON 6376
#define IDC_AB_ADDONS 6018
#define IDC_AB_PROGRAM 6378
#define IDC_AB_COMMANDLINE 6031
#define IDC_AB_BROWSE 1010
#define IDC_AB_PREVIEW 6397

/* Tool bar texts. */
#define IDS_DRAGTOREMOVE 8059
#define IDS_TOOLBARFULL 8060
#define IDS_RUNEXTERNAL 7880

#endif
