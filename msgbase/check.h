// Check and repair of the message base: conference records, every topic's counts
// recounted from its messages, optionally the Usenet threading and a rewrite of
// every .THD; topic files the index does not list are found and taken back. The
// rebuild makes the index from the topics' own files.
//
// The logic runs behind a progress callback, so a dialog or a test can drive it:
//
//   REPAIROPTIONS o = DefaultRepairOptions();
//   int found = RunDatabaseCheck(&o, MyProgress, 0);
#pragma once

#include "msgbase.h"

struct REPAIROPTIONS {
  BOOL fAutoFix;
  BOOL fReport;
  BOOL fRebuild;
  BOOL fUsenet;
};
REPAIROPTIONS DefaultRepairOptions();
// The options of the command: back to the defaults at each start.
extern BOOL fRepairAutoFix, fRepairReport, fRepairRebuild, fRepairUsenet;

struct CHECKPROGRESS {
  HCONF hConf;
  HTOPIC hTopic;
  HMSG hMsg;
  DWORD dwNumber;
  LPCSTR lpszAuthor;  // rebuild: the message's author
  UINT uFixId;        // CK_FIX: the fix's text id (0 for a text of its own)
  LPCSTR lpszFix;     // CK_FIX: the fix's text
  DWORD dwErrors;     // problems found so far
  DWORD dwTopicsDone;
  DWORD dwTopicsTotal;
};
constexpr int CK_CONFERENCE = 1;
constexpr int CK_TOPIC = 2;
constexpr int CK_MESSAGE = 3;
constexpr int CK_FIX = 4;
constexpr int CK_TOPICDONE = 5;
// 0 stops the check (CK_FIX's result is not looked at).
typedef BOOL(CALLBACK* CHECKPROC)(int nPhase, const CHECKPROGRESS FAR* lpProgress, LPARAM lParam);

// The window side (MsgbaseHost): the options dialog (0: cancelled) and the progress
// window, which hears lCheckProgressParam.
extern LPARAM lCheckProgressParam;

// The command: 1 when problems were found, 0 otherwise (also when cancelled).
BOOL CheckDatabase();
// The check itself, with repair.log when asked for; the number of problems found.
// When the index is missing or cut short the rebuild is offered instead; then the
// result is 0 and *lpfRebuilt (may be 0) tells whether it was rebuilt.
DWORD RunDatabaseCheck(const REPAIROPTIONS* lpOptions, CHECKPROC lpfnProgress, LPARAM lParam,
                       BOOL* lpfRebuilt = nullptr);
// 1 rebuilt, 0 declined or failed.
BOOL RebuildDatabase(HWND hwndOwner);
void WriteRepairLogLine(HFILE hLog, HCONF hConf, HTOPIC hTopic, UINT uTextId);

constexpr char REPAIR_LOG[] = "repair.log";
