/* Ids of the program's resources, shared by the resource script and the code. */
#ifndef TIVOR_RESOURCE_H
#define TIVOR_RESOURCE_H

/* Transfer status dialog. */
#define IDD_TRANSFERSTATUS 6183
#define IDC_TS_GAUGE 6054
#define IDC_TS_FILENAME 7094
#define IDC_TS_FILESIZE 6144
#define IDC_TS_CPS 6145
#define IDC_TS_TIME 7096
#define IDC_TS_REMAINING 6084
#define IDC_TS_ERRORS 6085
#define IDC_TS_MESSAGE 6402

#include "settings.h"
#include "controls.h"
#include "msgbase.h"
#include "terminal.h"

/* Strings. */
#define IDS_ZMODEMRECEIVE 8097
#define IDS_ZMODEMSEND 8099

#include "shell.h"
#include "addrbook.h"
#include "printing.h"
#include "addons.h"
#include "msgwnd.h"
#include "import.h"
#include "conflist.h"
#include "sidewin.h"
#include "findtext.h"
#include "signup.h"
#include "lists.h"
#include "findexp.h"
#include "connect.h"
#include "compose.h"

#endif
