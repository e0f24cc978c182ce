/* Ids of the connection's resources: the communication settings dialogs and the
   texts of the connect run. */
#ifndef TIVOR_RES_CONNECT_H
#define TIVOR_RES_CONNECT_H

/* Vab Settings. */
#define IDD_VABSETTINGS 6217
/* Control ids need to differ only within one dialog, so numbers recur between the groups: 6005 is
   IDC_VS_NICKNAME here and IDC_CS_SCRIPT1 below. An id therefore means something only together
   with its dialog. */
#define IDC_VS_NICKNAME 6005
#define IDC_VS_RECENT 6031
#define IDC_VS_PASSWORD 6032
#define IDC_VS_ARCSCRATCH 6293
#define IDC_VS_CCSENDER 6294
#define IDC_VS_PARLIST 6295

/* Communication Settings. */
#define IDD_COMMSETTINGS 6338
#define IDC_CS_PORT 6004
#define IDC_CS_BAUD 6007
#define IDC_CS_TONE 6019
#define IDC_CS_PULSE 6020
#define IDC_CS_TIMEOUT 6088
#define IDC_CS_CMDLINE 6139
#define IDC_CS_MODEM 6163
#define IDC_CS_CARRIER 6175
#define IDC_CS_CTS 6176
#define IDC_CS_LOG 6178
#define IDC_CS_INTERNAL 6188
#define IDC_CS_EXTERNAL 6189
#define IDC_CS_DRIVER 6426
/* The number and script ids of the three rows are not consecutive, so code that goes through the
   rows needs a table of ids. Adding 1 to IDC_CS_NUMBER1 gives 6350, which is not IDC_CS_NUMBER2. */
#define IDC_CS_NUMBER1 6349
#define IDC_CS_NUMBER2 6006
#define IDC_CS_NUMBER3 6009
#define IDC_CS_SCRIPT1 6005
#define IDC_CS_SCRIPT2 6008
#define IDC_CS_SCRIPT3 6010

/* Modem Settings and Save Modem Settings. */
#define IDD_MODEMSETTINGS 6205
#define IDC_MS_LIST 6018
#define IDC_MS_INIT 6008
#define IDC_MS_RESET 6010
#define IDC_MS_DIALTONE 6033
#define IDC_MS_DIALPULSE 6011
#define IDC_MS_HANGUP 6012
#define IDC_MS_SUFFIX 6013
#define IDC_MS_ESCAPE 6014
#define IDC_MS_ACK 6015
#define IDC_MS_ERROR 6027
#define IDC_MS_CONNECT 6016
#define IDC_MS_FAIL 6017
#define IDC_MS_BUSY 6020
#define IDC_MS_SAVEAS 6297
#define IDD_SAVEMODEM 6321
#define IDC_SM_NAME 6031

/* First Time Communication Settings. */
#define IDD_FIRSTCOMMS 6267
#define IDC_FC_NUMBER 6003
#define IDC_FC_MODEM 6018
#define IDC_FC_BAUD 6007
#define IDC_FC_PORT 6004

/* Reading Scratchpad. */
#define IDD_READINGSCRATCHPAD 6181
#define IDC_RS_LABEL1 6041
#define IDC_RS_LABEL2 6042
#define IDC_RS_NAME1 6050
#define IDC_RS_NAME2 6051
#define IDC_RS_GAUGE 6054
#define HELP_ABORTREADING 526

/* Same value as IDC_HELPBUTTON in settings.h. Keep 6002 free of other uses in the dialogs above. */
#define IDC_CONNECT_HELP 6002

#define IDS_REPLACEMODEM 7499

#endif
