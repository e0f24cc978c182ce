/* Find in messages, export of messages, copy and move of messages. */
#ifndef TIVOR_RES_FINDEXP_H
#define TIVOR_RES_FINDEXP_H

#define IDC_FX_HELP 6002
#define IDC_FX_TEXT 6031
#define IDC_FX_CONFERENCE 6050
#define IDC_FX_TOPIC 6051
#define IDC_FX_DATEFROM 6083
#define IDC_FX_DATETO 6090

/* Find: the criteria and the search dialog. */
#define IDD_FINDCRITERIA 6212
#define IDC_FD_MATCHCASE 6049
#define IDC_FD_MARK 6034
#define IDC_FD_AUTHOR 6335
#define IDD_FINDNEXT 6273
#define IDC_FN_MARK 6034
#define IDC_FN_SEARCHING 6041
#define IDC_FN_ESCTEXT 6042

/* Export. */
#define IDD_EXPORT 6216
#define IDC_EX_ALL 6072
#define IDC_EX_CURMSG 6073
#define IDC_EX_THREAD 6074
#define IDC_EX_RANGE 6075
#define IDC_EX_AUTHOR 6076
#define IDC_EX_DATES 6077
#define IDC_EX_RANGEFROM 6079
#define IDC_EX_AUTHORTEXT 6080
#define IDC_EX_RANGETO 6081
#define IDC_EX_BROWSE 6082
#define IDC_EX_APPEND 6038

/* The Mail Message dialog of a copy into Mail. */
#define IDD_MAILMESSAGE 6389
#define IDC_MM_TO 6056

/* Strings. */
#define IDS_FX_COPYASK 7496
#define IDS_FX_COPYHEADER 7497
#define IDS_FX_WRITTEN 7541
#define IDS_FX_NONEFOUND 7542
#define IDS_FX_EXPORTERROR 7544
#define IDS_FX_CANNOTOPEN 7545 /* shared with uudecode */
#define IDS_FX_EXPORTING 7546
#define IDS_FX_RANGEORDER 7547
#define IDS_FX_DATEORDER 7548
#define IDS_FX_DATEFORMAT 7549
#define IDS_FX_BADFILENAME 7590 /* shared with the tools dialog */
#define IDS_FX_NOMEMORY 7647
#define IDS_FX_READONLY 7861
#define IDS_FX_MARKED 8051
#define IDS_FX_ALLCONFS 8052
#define IDS_FX_ALLTOPICS 8053
#define IDS_FX_NOMATCH 8054
#define IDS_FX_OVERWRITE 8990 /* own strings: 8990-8999 */
#define IDS_FX_TOOLONG 8991
#define IDS_FX_NOTQUEUED 8992

#endif
