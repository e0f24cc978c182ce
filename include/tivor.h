/* TIVOR's add-on interface: the exports with their fixed ordinals, the handles,
 * the records that cross the interface and the constants callers see.
 *
 * Add-ons and import filters bind by ordinal, so an ordinal never changes. Handles
 * are opaque pointers to the program's nodes; no add-on may assume they fit 32 bits.
 * Records that cross the interface are packed and their sizes pinned below. */
#ifndef TIVOR_H
#define TIVOR_H

#include <windows.h>
#include <stddef.h>

/* ---------------------------------------------------------------- export table
 * X(ordinal, NAME, built): built is 1 once the program implements the entry; 0 marks
 * an entry that a later part of the program brings, which until then answers with
 * its failure value and an event-log line naming it; 2 is the run time's exported
 * stub at 65, which carries no operation. Ordinals 90-92 are unused. */
#define TIVOR_EXPORTS(X)               \
  X(1, CREATECONFERENCE, 1)            \
  X(2, OPENCONFERENCE, 1)              \
  X(3, DELETECONFERENCE, 1)            \
  X(4, DELETETOPIC, 1)                 \
  X(5, GETCONFERENCE, 1)               \
  X(6, GETPREVIOUSCONFERENCE, 1)       \
  X(7, GETCONFERENCENAME, 1)           \
  X(8, CREATETOPIC, 1)                 \
  X(9, OPENTOPIC, 1)                   \
  X(10, GETTOPICNAME, 1)               \
  X(11, GETTOPIC, 1)                   \
  X(12, GETPREVIOUSTOPIC, 1)           \
  X(13, GETLASTTOPIC, 1)               \
  X(14, GETTOPICINFO, 1)               \
  X(15, CONFERENCEFROMTOPIC, 1)        \
  X(16, TOPICFROMMSG, 1)               \
  X(17, CREATEMSG, 1)                  \
  X(18, GETNEXTMSG, 1)                 \
  X(19, GETPREVIOUSMSG, 1)             \
  X(20, GETLASTMSG, 1)                 \
  X(21, GETROOTMSG, 1)                 \
  X(22, GETNEARESTMSG, 1)              \
  X(23, GETNEXTUNREADMSG, 1)           \
  X(24, GETMSG, 1)                     \
  X(25, GETMSGINFO, 1)                 \
  X(26, GETMSGTEXT, 1)                 \
  X(27, ISREAD, 1)                     \
  X(28, MARKMSGREAD, 1)                \
  X(29, ISKEPT, 1)                     \
  X(30, MARKMSGKEEP, 1)                \
  X(31, ISMARKED, 1)                   \
  X(32, MARKMSG, 1)                    \
  X(33, GETSETPURGEOPTIONS, 1)         \
  X(34, STDINITDIALOG, 1)              \
  X(35, STDCTLCOLOR, 1)                \
  X(36, MARKMSGDELETE, 1)              \
  X(37, ISDELETED, 1)                  \
  X(38, FREEMSGTEXTBUFFER, 1)          \
  X(39, PUTOBJECT, 1)                  \
  X(40, FINDOBJECT, 1)                 \
  X(41, GETOBJECTTEXT, 1)              \
  X(42, REMOVEOBJECT, 1)               \
  X(43, DELETEMSG, 1)                  \
  X(44, GETOBJECTINFO, 1)              \
  X(45, GETOUTBASKETOBJECTTYPE, 1)     \
  X(46, MARKMSGIGNORE, 1)              \
  X(47, ISIGNORED, 1)                  \
  X(48, LOCKTOPIC, 1)                  \
  X(49, UNLOCKTOPIC, 1)                \
  X(50, GETOBJECTCOUNT, 1)             \
  X(51, GETTIVORVERSION, 1)            \
  X(52, CONFPICKER, 1)                 \
  X(53, GETCURRENTMSG, 1)              \
  X(54, SETCURRENTMSG, 1)              \
  X(55, GETTIVORWINDOWS, 1)            \
  X(56, REGISTEREVENT, 1)              \
  X(57, UNREGISTEREVENT, 1)            \
  X(58, GETREGISTRY, 1)                \
  X(59, STDENDDIALOG, 1)               \
  X(60, GETUTILITYMENUID, 1)           \
  X(61, STDDIALOGBOX, 1)               \
  X(62, STDDIALOGBOXPARAM, 1)          \
  X(63, GETTIVORFONT, 1)               \
  X(64, GETSETMODERATORLIST, 1)        \
  X(65, _EXPORTEDSTUB, 2)              \
  X(66, GETLASTCONFERENCE, 1)          \
  X(67, WINEXECWAITNOTIFYPROC, 1)      \
  X(68, STDCTLCOLOR32, 1)              \
  X(69, STDMDIDIALOGBOX, 1)            \
  X(70, DEFTIVORMDIDLGPROC, 1)         \
  X(71, STDMDIDIALOGBOXFRAME, 1)       \
  X(72, STDENDMDIDIALOG, 1)            \
  X(73, STDOPENMDIDIALOG, 1)           \
  X(74, TVOPENFILE, 1)                 \
  X(75, TVCREATEFILE, 1)               \
  X(76, TVRENAMEFILE, 1)               \
  X(77, TVQUERYFILEEXISTS, 1)          \
  X(78, TVDELETEFILE, 1)               \
  X(79, MARKMSGWITHDRAWN, 1)           \
  X(80, ISWITHDRAWN, 1)                \
  X(81, ADDEVENTLOGITEM, 1)            \
  X(82, GETCONFERENCEINFO, 1)          \
  X(83, CREATEOSCOMPATIBLEFILENAME, 1) \
  X(84, GETADDRESSBOOK, 1)             \
  X(85, SETADDRESSBOOK, 1)             \
  X(86, GETADDRESSBOOKGROUP, 1)        \
  X(87, CREATEADDRESSBOOKGROUP, 1)     \
  X(88, DELETEADDRESSBOOKGROUP, 1)     \
  X(89, ADDADDRESSBOOKGROUPITEM, 1)    \
  X(93, TV_SETFILETIME, 1)             \
  X(94, TV_GETFILETIME, 1)             \
  X(95, SETTOPICFLAGS, 1)              \
  X(96, MARKMSGPRIORITY, 1)            \
  X(97, ISPRIORITY, 1)                 \
  X(98, CHANGEDIRECTORY, 1)            \
  X(99, STDCREATEDIALOG, 1)            \
  X(100, STDCREATEDIALOGPARAM, 1)      \
  X(101, ENUMALLTOOLS, 1)              \
  X(102, EXPANDVERSION, 1)             \
  X(103, INSERTTIVORMENU, 1)           \
  X(104, DELETETIVORMENU, 1)           \
  X(105, ISMODERATOR, 1)               \
  X(106, ISTIVORQUITTING, 1)           \
  X(107, GETINITIALISATIONFILE, 1)     \
  X(108, CREATESCHEDULE, 1)            \
  X(109, GETMSGTEXTLENGTH, 1)          \
  X(110, GETMARKED, 1)                 \
  X(111, TERMINAL_WRITESTRING, 1)      \
  X(112, GETOUTBASKETOBJECT, 1)        \
  X(113, TVCDEBUGTRACE, 1)             \
  X(114, GETNEXTEVENTLOGITEM, 1)       \
  X(115, MARKMSGREADLOCK, 1)           \
  X(116, ISREADLOCK, 1)

/* Ordinal constants: ORD_CREATECONFERENCE and so on. */
enum {
#define TIVOR_ORDINAL_ENUM(ord, name, built) ORD_##name = ord,
  TIVOR_EXPORTS(TIVOR_ORDINAL_ENUM)
#undef TIVOR_ORDINAL_ENUM
      ORD_TIVOR_LAST = 116
};

#ifdef __cplusplus
/* The table as data, in ordinal order, for the module descriptor and its tests. */
struct TIVOREXPORTROW {
  unsigned short wOrdinal;
  const char* lpszName;
  int fBuilt;
};
inline constexpr TIVOREXPORTROW aTivorExports[] = {
#define TIVOR_EXPORT_ROW(ord, name, built) {ord, #name, built},
    TIVOR_EXPORTS(TIVOR_EXPORT_ROW)
#undef TIVOR_EXPORT_ROW
};
#endif

/* ---------------------------------------------------------------- handles */
typedef struct tagCONFNODE FAR* HCONF;
typedef struct tagTOPICNODE FAR* HTOPIC;
typedef struct tagMSGNODE FAR* HMSG;

/* ---------------------------------------------------------------- constants */

/* Message attributes (the THD record's attribute word). */
#define MA_READ 0x0001
#define MA_KEEP 0x0002
#define MA_MARKED 0x0004
#define MA_DELETED 0x0008
#define MA_IGNORED 0x0010
#define MA_PRIORITY 0x0020
#define MA_REMOVED 0x0040
#define MA_WITHDRAWN 0x0080
#define MA_BINMAIL 0x0100
#define MA_LOCALNUM 0x0200
#define MA_READLOCK 0x0400
#define MA_PURGED 0x0800

/* Topic flags. */
#define TF_NOTLOADED 0x0001
#define TF_MODIFIED 0x0002
#define TF_FILES 0x0004
#define TF_READONLY 0x0008
#define TF_RESIGNED 0x0010
#define TF_NOUNREAD 0x0020
#define TF_LOCAL 0x0040

/* Purge options. */
#define PO_MAXMSGS 0x0001
#define PO_MAXAGE 0x0002
#define PO_COMPACT 0x0004
#define PO_BACKUP 0x0008
#define PO_DELETEDONLY 0x0020
#define PO_DISABLED 0x8000

/* Message orders. */
#define MO_REFERENCE 0
#define MO_ROOTS 1
#define MO_CHRONOLOGICAL 2
#define MO_PRIORITY 3

/* Event-log kinds: one category bit and one type bit. */
#define LOG_DATABASE 0x0001
#define LOG_COMMS 0x0002
#define LOG_STARTUP 0x0004
#define LOG_DISKIO 0x0008
#define LOG_MAINTENANCE 0x0010
#define LOG_WARNING 0x1000
#define LOG_ERROR 0x2000
#define LOG_MESSAGE 0x4000
#define LOG_CATEGORIES 0x0FFF
#define LOG_TYPES 0xF000

/* Out-basket object flags. */
#define OF_HOLD 0x01
#define OF_UNAVAILABLE 0x02
#define OF_KEEP 0x04
#define OF_NEW 0x08

/* CREATEMSG results. */
#define CM_OK 0
#define CM_WRITEERROR 1
#define CM_NOMEMORY 2
#define CM_NOTEXTFILE 3

/* Data folders of TVOPENFILE and friends. */
#define FOLDER_PARLIST 0
#define FOLDER_FLIST 1
#define FOLDER_SIG 2
#define FOLDER_RESUME 3
#define FOLDER_VABHELP 4
#define FOLDER_INDEX 5
#define FOLDER_ADDRBOOK 6
#define FOLDER_DATA 255

/* ---------------------------------------------------------------- records */

typedef struct tagDATEREC {
  WORD wYear;
  WORD wMonth;
  WORD wDay;
  WORD wDayOfWeek;
} DATEREC, FAR* LPDATEREC;

typedef struct tagTIMEREC {
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wReserved;
} TIMEREC, FAR* LPTIMEREC;

#pragma pack(push, 1)

typedef struct tagPURGEOPTIONS {
  WORD wFlags;
  WORD wMaxMsgs;
  WORD wMaxDays;
} PURGEOPTIONS, FAR* LPPURGEOPTIONS;

typedef struct tagCONFINFO {
  char szName[15];
  char szFileName[9];
  DWORD dwMsgs;
  DWORD dwUnread;
  WORD wTopics;
  WORD wCreatedTime;
  WORD wCreatedDate;
} CONFINFO, FAR* LPCONFINFO;

typedef struct tagTOPICINFO {
  char szName[78];
  char szFileName[9];
  WORD wFlags;
  DWORD dwMsgs;
  DWORD dwUnread;
  DWORD dwFirst;
  DWORD dwLast;
  char szSignature[9];
} TOPICINFO, FAR* LPTOPICINFO;

typedef struct tagMSGINFO {
  DWORD dwNumber;
  DWORD dwCommentTo;
  char szTitle[80];
  char szAuthor[100];
  char szMessageId[81];
  WORD wAttr;
  WORD wDate;
  WORD wTime;
  DWORD dwTopicUnread;
  BYTE bDepth;    /* saturates at 255 */
  BYTE bPriority; /* saturates at 255 */
  WORD wComments; /* saturates at 65535 */
  WORD wUnread;   /* saturates at 65535 */
  WORD wReserved;
  DWORD dwOrigNumber;
} MSGINFO, FAR* LPMSGINFO;

typedef struct tagEVENTLOGREC {
  WORD wDate;
  WORD wTime;
  WORD wKind;
  char szText[80];
} EVENTLOGREC, FAR* LPEVENTLOGREC;

/* CHANGEDIRECTORY's request: the owner, a caption and a prompt (empty: the dialog's
 * own), and the folder shown first (empty: the current one) and chosen. */
typedef struct tagCHANGEDIRREC {
  HWND hwndOwner;
  char szTitle[40];
  char szPrompt[40];
  char szPath[144];
} CHANGEDIRREC, FAR* LPCHANGEDIRREC;
/* The conference picker's request (CONFPICKER with template 6230). */
#define CPM_TOPICONLY 1       /* OK only on a topic row */
#define CPM_COLLAPSED 2       /* every conference starts collapsed */
#define CPM_NOMAILMSGS 0x8000 /* the Mail conference's "messages" left out */
typedef struct tagCONFPICKREC {
  WORD wMode;
  char szCaption[40];
  char szResult[80]; /* on OK: "conference/topic" or "conference" */
  WORD wHelpContext;
} CONFPICKREC, FAR* LPCONFPICKREC;

#pragma pack(pop)

typedef struct tagCURMSG {
  HCONF hConf;
  HTOPIC hTopic;
  HMSG hMsg;
} CURMSG, FAR* LPCURMSG;

/* The program's windows, as GETTIVORWINDOWS fills them. */
typedef struct tagAPPWINDOWS {
  HWND hwndFrame;
  HWND hwndLastMsgWnd;
  HWND hwndOutBasket;
  HWND wReserved; /* always 0 */
  HWND hwndConfList;
  HWND hwndStatusBar;
  HWND hwndToolBar;
} APPWINDOWS, FAR* LPAPPWINDOWS;

/* The program version: byte 2 major, byte 1 minor, byte 0 build, byte 3 beta. */
#define TIVOR_VERSION 0x00010CC9UL

/* Events an add-on can listen to (REGISTEREVENT). */
#define EV_SESSIONSTART 0
#define EV_SESSIONEND 1
#define EV_CONFCREATED 2
#define EV_TOPICCREATED 3
#define EV_MSGCREATED 4
#define EV_CONFDELETED 5
#define EV_TOPICDELETED 6
#define EV_MSGDELETED 7
#define EV_CURMSGCHANGED 8
#define EV_COUNT 9
/* An event callback: the event and its two values; 0 stops the callbacks after it. */
typedef BOOL(CALLBACK* EVENTPROC)(WORD wEvent, LPARAM lParam1, LPARAM lParam2);

/* A tool library's version record (its AddonVersion returns it). */
typedef struct tagADDONINFO {
  DWORD dwFlags;      /* non-zero */
  DWORD dwReqVersion; /* the lowest program version the tool needs */
  char szName[40];
  char szDescription[160];
} ADDONINFO, FAR* LPADDONINFO;

/* A tool as ENUMALLTOOLS describes it. */
typedef struct tagTOOLINFO {
  DWORD dwFlags; /* 0 when the tool has no version record */
  char szFileName[13];
  char szName[40];
  char szDescription[160];
} TOOLINFO, FAR* LPTOOLINFO;

/* INSERTTIVORMENU's request; hPopup and wCommandId are filled on return. */
typedef struct tagMENUINSERT {
  HINSTANCE hInstance; /* the calling tool */
  BYTE bPopup;         /* the popup's index in the menu bar */
  BYTE bMenuBar;       /* 0 message window, 1 main, 2 terminal */
  WORD wPosition;
  LPCSTR lpszText;
  LPCSTR lpszHelp;
  WORD wKey; /* virtual key | 0x1000 Ctrl | 0x2000 Shift | 0x4000 Alt; 0 none */
  HMENU hPopup;
  WORD wCommandId;
} MENUINSERT, FAR* LPMENUINSERT;

/* A tool, as ENUMALLTOOLS hands it back. */
typedef struct tagTOOLNODE FAR* HTOOL;

/* The entries a tool library provides, looked up by these exact names. */
typedef LPADDONINFO(WINAPI* ADDONVERSIONPROC)(void);
typedef BOOL(WINAPI* ADDONLOADPROC)(HWND hwndFrame);
typedef void(WINAPI* ADDONEXECPROC)(HWND hwndFrame);
typedef void(WINAPI* ADDONCOMMANDPROC)(HWND hwndFrame, WORD wCommandId);
typedef void(WINAPI* ADDONUNLOADPROC)(WORD wZero);

#ifdef __cplusplus
static_assert(sizeof(DATEREC) == 8, "DATEREC");
static_assert(sizeof(TIMEREC) == 8, "TIMEREC");
static_assert(sizeof(PURGEOPTIONS) == 6, "PURGEOPTIONS");
static_assert(sizeof(CONFINFO) == 38, "CONFINFO");
static_assert(sizeof(TOPICINFO) == 114, "TOPICINFO");
static_assert(sizeof(MSGINFO) == 291, "MSGINFO");
static_assert(sizeof(EVENTLOGREC) == 86, "EVENTLOGREC");
static_assert(sizeof(CHANGEDIRREC) == 226, "CHANGEDIRREC");
static_assert(sizeof(CONFPICKREC) == 124, "CONFPICKREC");
static_assert(offsetof(ADDONINFO, szDescription) == 48, "ADDONINFO");
#endif

/* ---------------------------------------------------------------- exports */
WIN_BEGIN_DECLS

/* Conferences and topics. */
HCONF WINAPI CREATECONFERENCE(LPCSTR lpszName);
HCONF WINAPI OPENCONFERENCE(LPCSTR lpszName);
HCONF WINAPI GETCONFERENCE(HCONF hConf);
HCONF WINAPI GETPREVIOUSCONFERENCE(HCONF hConf);
HCONF WINAPI GETLASTCONFERENCE(void);
LPSTR WINAPI GETCONFERENCENAME(HCONF hConf);
HTOPIC WINAPI CREATETOPIC(HCONF hConf, LPCSTR lpszName);
HTOPIC WINAPI OPENTOPIC(HCONF hConf, LPCSTR lpszName);
LPSTR WINAPI GETTOPICNAME(HTOPIC hTopic);
HTOPIC WINAPI GETTOPIC(HCONF hConf, HTOPIC hTopic);
HTOPIC WINAPI GETPREVIOUSTOPIC(HTOPIC hTopic);
HTOPIC WINAPI GETLASTTOPIC(HCONF hConf);
void WINAPI GETTOPICINFO(HTOPIC hTopic, LPTOPICINFO lpInfo);
void WINAPI GETCONFERENCEINFO(HCONF hConf, LPCONFINFO lpInfo);
HCONF WINAPI CONFERENCEFROMTOPIC(HTOPIC hTopic);
HTOPIC WINAPI TOPICFROMMSG(HMSG hMsg);
void WINAPI LOCKTOPIC(HTOPIC hTopic);
void WINAPI UNLOCKTOPIC(HTOPIC hTopic);
BOOL WINAPI ISMODERATOR(HCONF hConf, LPCSTR lpszNick);

/* Messages. */
int WINAPI CREATEMSG(HTOPIC hTopic, HMSG FAR* lphMsg, DWORD dwNumber, DWORD dwCommentTo, LPCSTR lpszTitle,
                     LPCSTR lpszAuthor, LPCSTR lpszMessageId, const DATEREC FAR* lpDate, const TIMEREC FAR* lpTime,
                     const char _huge* lpText, DWORD dwLength);
HMSG WINAPI GETNEXTMSG(HTOPIC hTopic, HMSG hMsg, int nOrder);
HMSG WINAPI GETPREVIOUSMSG(HMSG hMsg, int nOrder);
HMSG WINAPI GETLASTMSG(HTOPIC hTopic, int nOrder);
HMSG WINAPI GETROOTMSG(HMSG hMsg, BOOL fBackward);
HMSG WINAPI GETNEARESTMSG(HMSG hMsg, int nMode);
BOOL WINAPI GETNEXTUNREADMSG(LPCURMSG lpCur, int nOrder);
HMSG WINAPI GETMSG(HMSG hStart, DWORD dwNumber);
void WINAPI GETMSGINFO(HMSG hMsg, LPMSGINFO lpInfo);
LPSTR WINAPI GETMSGTEXT(HMSG hMsg);
DWORD WINAPI GETMSGTEXTLENGTH(HMSG hMsg);
void WINAPI FREEMSGTEXTBUFFER(LPSTR lpText);
HMSG WINAPI GETMARKED(HTOPIC hTopic, HMSG hMsg, int nOrder, BOOL fForward);

/* Attributes. */
WORD WINAPI ISREAD(HMSG hMsg);
WORD WINAPI ISKEPT(HMSG hMsg);
WORD WINAPI ISMARKED(HMSG hMsg);
WORD WINAPI ISDELETED(HMSG hMsg);
WORD WINAPI ISIGNORED(HMSG hMsg);
WORD WINAPI ISWITHDRAWN(HMSG hMsg);
WORD WINAPI ISPRIORITY(HMSG hMsg);
WORD WINAPI ISREADLOCK(HMSG hMsg);
BOOL WINAPI MARKMSGREAD(HMSG hMsg, WORD fSet);
void WINAPI MARKMSGKEEP(HMSG hMsg, WORD fSet);
void WINAPI MARKMSG(HMSG hMsg, WORD fSet);
void WINAPI MARKMSGDELETE(HMSG hMsg, WORD fSet);
void WINAPI MARKMSGIGNORE(HMSG hMsg, WORD fSet);
WORD WINAPI MARKMSGWITHDRAWN(HMSG hMsg, WORD fSet);
void WINAPI MARKMSGPRIORITY(HMSG hMsg, WORD fSet);
WORD WINAPI MARKMSGREADLOCK(HMSG hMsg, WORD fSet);

/* Event log. */
BOOL WINAPI ADDEVENTLOGITEM(WORD wKind, LPCSTR lpszText);
int WINAPI GETNEXTEVENTLOGITEM(int nMode, int n, LPEVENTLOGREC lpRec);

/* The conference picker: the dialog procedure for template 6230, lParam a CONFPICKREC;
 * the dialog ends with 1 (szResult filled) or 0. */
BOOL CALLBACK CONFPICKER(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

/* Files of the data directory. */
HFILE WINAPI TVOPENFILE(LPCSTR lpszName, int nFolder, int nMode);
HFILE WINAPI TVCREATEFILE(LPCSTR lpszName, int nFolder, int nAttribute);
int WINAPI TVRENAMEFILE(LPCSTR lpszOld, LPCSTR lpszNew, int nFolder);
BOOL WINAPI TVQUERYFILEEXISTS(LPCSTR lpszName, int nFolder);
BOOL WINAPI TVDELETEFILE(LPCSTR lpszName, int nFolder);
BOOL WINAPI CREATEOSCOMPATIBLEFILENAME(LPCSTR lpszSource, LPSTR lpszOut);
int WINAPI TV_SETFILETIME(HFILE hFile, DWORD dwDateTime);
int WINAPI TV_GETFILETIME(HFILE hFile, WORD FAR* lpwDate, WORD FAR* lpwTime);

/* The folder picker: non-zero when the user chose (szPath holds the folder). */
int WINAPI CHANGEDIRECTORY(LPCHANGEDIRREC lpRec);
/* One of the program's sixteen fonts (0-15); 0 above. The fonts are the program's. */
HFONT WINAPI GETTIVORFONT(WORD wIndex);

/* Trace. */
void WINAPI TVCDEBUGTRACE(LPCSTR lpszText);

/* The current message of the active message window. */
BOOL WINAPI GETCURRENTMSG(LPCURMSG lpCur);
BOOL WINAPI SETCURRENTMSG(LPCURMSG lpCur);
/* The task-exit notice of a program run and waited for. */
BOOL WINAPI WINEXECWAITNOTIFYPROC(WORD wId, DWORD dwData);

/* The program, its windows and its settings. */
DWORD WINAPI GETTIVORVERSION(void);
LPSTR WINAPI EXPANDVERSION(DWORD dwVersion);
HWND WINAPI GETTIVORWINDOWS(LPAPPWINDOWS lpWindows);
int WINAPI GETREGISTRY(LPSTR lpszNickname);
int WINAPI GETINITIALISATIONFILE(LPSTR lpszFile);
BOOL WINAPI ISTIVORQUITTING(void);

/* Menus, tools and events. */
WORD WINAPI INSERTTIVORMENU(LPMENUINSERT lpInsert);
int WINAPI DELETETIVORMENU(HMENU hMenu, WORD wCommandId);
int WINAPI GETUTILITYMENUID(HINSTANCE hInstance);
HTOOL WINAPI ENUMALLTOOLS(HTOOL hPrevious, LPTOOLINFO lpInfo);
BOOL WINAPI REGISTEREVENT(int nEvent, EVENTPROC lpfnCallback);
BOOL WINAPI UNREGISTEREVENT(int nEvent, EVENTPROC lpfnCallback);

/* Dialogs and MDI dialog windows through the dialog manager. */
int WINAPI STDDIALOGBOX(HINSTANCE hInstance, LPCSTR lpszTemplate, HWND hwndParent, DLGPROC lpfn);
int WINAPI STDDIALOGBOXPARAM(HINSTANCE hInstance, LPCSTR lpszTemplate, HWND hwndParent, DLGPROC lpfn, LPARAM lParam);
HWND WINAPI STDCREATEDIALOG(HINSTANCE hInstance, LPCSTR lpszTemplate, HWND hwndParent, DLGPROC lpfn);
HWND WINAPI STDCREATEDIALOGPARAM(HINSTANCE hInstance, LPCSTR lpszTemplate, HWND hwndParent, DLGPROC lpfn,
                                 LPARAM lParam);
void WINAPI STDENDDIALOG(HWND hDlg, int nResult);
BOOL WINAPI STDINITDIALOG(HWND hDlg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI STDCTLCOLOR(WORD w1, WORD w2, WORD w3, WORD w4);
BOOL WINAPI STDCTLCOLOR32(WORD w1, WORD w2, WORD w3, DWORD dw4);
HWND WINAPI STDMDIDIALOGBOX(HWND hwnd, LPCSTR lpszTemplate, const MDICREATESTRUCT FAR* lpCreate);
HWND WINAPI STDMDIDIALOGBOXFRAME(HINSTANCE hOwner, LPCSTR lpszClass, int x, int y, int cx, int cy);
LRESULT WINAPI STDENDMDIDIALOG(HWND hwnd);
LRESULT WINAPI STDOPENMDIDIALOG(HWND hwnd);
LRESULT CALLBACK DEFTIVORMDIDLGPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

WIN_END_DECLS

#endif
