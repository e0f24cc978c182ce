/* The Find dialog of the list windows. */
#ifndef TIVOR_RES_FINDTEXT_H
#define TIVOR_RES_FINDTEXT_H

#define IDD_FINDTEXT 6214
#define IDC_FT_TEXT 6031
#define IDC_FT_HELP 6002
#define IDS_FT_HELPTEXT 7123
#define IDS_FT_HELPOK 7124

#endif
