/* Ids of the message base's dialogs: purge options and progress, the event log,
 * check and repair, topic and conference settings, the conference picker. */
#ifndef TIVOR_RES_MSGBASE_H
#define TIVOR_RES_MSGBASE_H

/* Shared control ids. */
#define IDC_MB_LIST 6018
#define IDC_MB_HELP 6002
#define IDC_MB_GAUGE 6054
#define IDC_MB_MESSAGE 6328

/* Purge options: defaults, one topic, a conference. */
#define IDD_DEFAULTPURGE 6204
#define IDD_TOPICPURGE 6343
#define IDD_CONFPURGE 6203
#define IDC_PO_MAXMSGS 6068
#define IDC_PO_MSGCOUNT 6069
#define IDC_PO_MAXAGE 6071
#define IDC_PO_DAYS 6176
#define IDC_PO_DELETEDONLY 6299
#define IDC_PO_COMPACT 6067
#define IDC_PO_BACKUP 6070
#define IDC_PO_ENABLE 6147

/* Purge Settings. */
#define IDD_PURGESETTINGS 6340
#define IDC_PS_SETTINGS 6041
#define IDC_PS_BACKUP 6042
#define IDC_PS_COMPACT 6043
#define IDC_PS_EDIT 6031
#define IDC_PS_DEFAULT 6339
#define IDC_PS_PURGE 6032

/* Purging and Compacting. */
#define IDD_PURGING 6201
#define IDD_COMPACTING 6202
#define IDC_PP_STATUS 5002
#define IDC_PP_CONFERENCE 6061
#define IDC_PP_TOPIC 6006

/* Event Log and its options. */
#define IDD_EVENTLOG 6300
#define IDC_EL_OPTIONS 6003
#define IDC_EL_SAVEAS 6297
#define IDC_EL_CLEAR 3
#define IDD_EVENTLOGOPTIONS 6318
#define IDC_EO_DISKIO 6311
#define IDC_EO_DATABASE 6312
#define IDC_EO_COMMS 6165
#define IDC_EO_STARTUP 6166
#define IDC_EO_MAINTENANCE 6315
#define IDC_EO_ERRORS 6027
#define IDC_EO_WARNINGS 6028
#define IDC_EO_MESSAGES 6328
#define IDC_EO_LIMIT 6031

/* Check and Repair, Checking Database, Building Database. */
#define IDD_REPAIROPTIONS 6355
#define IDC_RO_AUTOFIX 6366
#define IDC_RO_REPORT 6367
#define IDC_RO_REBUILD 6368
#define IDC_RO_USENET 6369
#define IDD_CHECKING 6350
#define IDD_BUILDING 6298
#define IDC_CK_CONFERENCE 6050
#define IDC_CK_TOPIC 6051
#define IDC_CK_ERRORS 6329
#define IDC_CK_ERRORTEXT 6041
#define IDC_CK_AUTHOR 6076
#define IDC_CK_LASTFIX 6330 /* the last problem found */

/* Topic, Conference and Mail Settings. */
#define IDD_TOPICSETTINGS 6242
#define IDD_CONFSETTINGS 6269
#define IDD_MAILSETTINGS 6344
#define IDC_TPS_RESIGNED 6192
#define IDC_TPS_FILES 6194
#define IDC_TPS_READONLY 6185
#define IDC_TPS_NOUNREAD 6186
#define IDC_TPS_LOCAL 6187
#define IDC_TPS_SIGNATURE 6018
#define IDC_TPS_MODERATORS 6031
#define IDC_TPS_NAME 6061
#define IDC_TPS_CREATED 6352

/* Conference picker. */
#define IDD_CONFPICKER 6230

/* Strings. */
#define IDS_COMPACTALL 7565
#define IDS_PURGECONF 7566
#define IDS_PURGETOPIC 7567
#define IDS_NOSIGFILE 7488
#define IDS_CREATEDAT 8041
#define IDS_ERRORSFIXED 6041
#define IDS_ERRORSFOUND 7858
#define IDS_CONFLIST 8023
#define IDS_COPYMESSAGE 8039
#define IDS_MOVEMESSAGE 8040
#define IDS_CLEAREVENTS 9650 /* texts without a number of their own: 9650-9659 */
#define IDS_NOSAVEFILE 9651
#define IDS_SAVEEVENTLOG 9652

#endif
