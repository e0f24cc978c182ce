/* The Import dialog, the scratchpad-name dialogs, and the import filters' own
 * dialogs (each filter compiles import.rc with FILTER_KIND set). */
#ifndef TIVOR_RES_IMPORT_H
#define TIVOR_RES_IMPORT_H

/* The Import dialog. */
#define IDD_IMPORT 6345
#define IDC_IMP_LIST 6018
#define IDC_IMP_HELP 6002
#define IDS_IMP_NOLIBRARIES 7860
#define IDS_IMP_HELPOK 7309
#define IDS_IMP_HELPLIST 7713
#define IDS_IMP_HELPHELP 7714
#define IDS_IMP_HELPCANCEL 7108
#define HELP_IMPORT 219
#define HELP_NOLIBRARIES 561

/* The scratchpad-name dialogs. */
#define IDD_IMPORTSCRATCHPAD 6348
#define IDD_IMPORTUSENET 6349
#define IDC_IMP_FILENAME 6031
#define IDC_IMP_BROWSE 1010
#define IDS_IMP_HELPSTART 7113
#define IDS_IMP_HELPBROWSE 7112
#define IDS_IMP_HELPFILENAME 7111

/* A filter's own dialogs. */
#define IDD_FILTERIMPORT 106
#define IDC_IMP_FOLDER 1009
#define IDC_IMP_MARKREAD 1016
#define IDD_FILTERSTATUS 6181
#define IDC_IMP_CONFERENCE 6050
#define IDC_IMP_TOPIC 6051
#define IDC_IMP_GATEWAY 6052
#define IDC_IMP_GAUGE 6054
#define IDC_IMP_AUTHOR 6076
#define IDC_IMP_MESSAGE 6328

#endif
