/* WinHelp: the help window and its commands.
 *
 * There are no help files here: the help window (class "MS_WINHELP", one per
 * session) shows which file and which topic was asked for, and every call is
 * kept in a record that tests read (platform/help/help.h). dwData is
 * pointer-wide (as LPARAM), since the key commands pass a string in it. */
#ifndef WIN_HELP_H
#define WIN_HELP_H

#include "win/types.h"

WIN_BEGIN_DECLS

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003
#define HELP_HELPONHELP 0x0004
#define HELP_SETINDEX 0x0005
#define HELP_SETCONTENTS 0x0005
#define HELP_CONTEXTPOPUP 0x0008
#define HELP_FORCEFILE 0x0009
#define HELP_KEY 0x0101
#define HELP_COMMAND 0x0102
#define HELP_PARTIALKEY 0x0105
#define HELP_MULTIKEY 0x0201
#define HELP_SETWINPOS 0x0203

typedef struct tagMULTIKEYHELP {
  UINT mkSize;
  BYTE mkKeylist;
  BYTE szKeyphrase[1];
} MULTIKEYHELP;

WINAPI_EXPORT BOOL WINAPI WinHelp(HWND hwndMain, LPCSTR lpszHelpFile, UINT fuCommand, LPARAM dwData);

WIN_END_DECLS

#endif
