/* Ids of the printing resources: the Print dialogs, the Printing box and Page Setup. */
#ifndef TIVOR_RES_PRINT_H
#define TIVOR_RES_PRINT_H

/* Print dialogs, on the common dialog's control ids. */
#define IDD_PRINT 6045
#define IDD_PRINTMESSAGES 6197
#define IDC_PR_FONT 1025

/* Printing box. */
#define IDD_PRINTING 6227
#define IDC_PG_LINE1 6041
#define IDC_PG_LINE2 6042
#define IDC_PG_LINE3 6043

/* Page Setup. */
#define IDD_PAGESETUP 6329
#define IDC_PS_LEFT 206
#define IDC_PS_RIGHT 207
#define IDC_PS_BOTTOM 208
#define IDC_PS_TOP 209
#define IDC_PS_DEVICEFONT 6339
#define IDC_PS_WINDOWFONT 6340
#define IDC_PS_OWNFONT 6341
#define IDC_PS_FONTTEXT 6031
#define IDC_PS_CHANGE 6343
#define IDC_PS_HELP 6002

/* Strings. */
#define IDS_PS_OUTSIDE 7520
#define IDS_PS_HELP_HELP 7831
#define IDS_PS_HELP_OK 7832
#define IDS_PS_HELP_LEFT 7833
#define IDS_PS_HELP_RIGHT 7834
#define IDS_PS_HELP_BOTTOM 7835
#define IDS_PS_HELP_TOP 7836
#define IDS_PS_HELP_DEVICE 7837
#define IDS_PS_HELP_WINDOW 7838
#define IDS_PS_HELP_OWN 7839
#define IDS_PS_HELP_FONTTEXT 7840
#define IDS_PS_HELP_CHANGE 7841
#define IDS_PR_FROMRANGE 7988
#define IDS_PR_TORANGE 7989
#define IDS_PR_THREAD 7990
#define IDS_PR_RANGE 7991
#define IDS_PR_MESSAGE 7992
#define IDS_PR_HEADNUMBER 7993
#define IDS_PR_HEADCOMMENT 7994
#define IDS_PR_HEADSUBJECT 7995
#define IDS_PR_HEADDATE 7996
#define IDS_PR_HEADFROM 7997
/* The program's own texts of printing: 8620-8639. */
#define IDS_PR_CANNOTSTART 8620
#define IDS_PR_NOTREADY 8621
#define IDS_PR_ABORTED 8622
#define IDS_PR_OUTOFDISK 8623
#define IDS_PR_OUTOFMEMORY 8624
#define IDS_PR_NOROOM 8625
#define IDS_PS_PAGE 8626
#define IDS_PG_PRINTING 8627
#define IDS_PG_DOCUMENT 8628
#define IDS_PG_DEVICE 8629
#define IDS_PS_NOTNUMBER 8630
#define IDS_PS_NEGATIVE 8631

#endif
