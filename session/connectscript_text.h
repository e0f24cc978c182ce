// Inside the connect-script generator: the script-text primitives that the
// writers (connectscript.cpp) and the passes over the out-basket
// (connectscript_passes.cpp) share.
#pragma once

#include <windows.h>

#include <string>

#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"

namespace connectscript {

// Raw text into newmes.scr; a failed write sets fScriptWriteError.
void Out(HFILE hFile, const std::string& s);
// A string argument of a script statement, in double quotes.
std::string Quoted(LPCSTR lpsz);
std::string Fmt(LPCSTR lpszFormat, ...) __attribute__((format(printf, 1, 2)));

// A line for the service at its prompt (a put when the comms are our own).
void ServiceText(HFILE hFile, const std::string& text);
// Lines of the batch, the here-document opened on the first one.
void BatchText(HFILE hFile, const std::string& text);
void CloseBatch(HFILE hFile);
// A statement of the script itself.
void Script(HFILE hFile, const std::string& s);
void WaitLine(HFILE hFile, LPCSTR lpszPrompt);
void SuccessLine(HFILE hFile, HOBJECT h);
// The success line, only when the statement before it worked.
void GuardedSuccess(HFILE hFile, HOBJECT h);
// A download into the current folder.
void DownloadLine(HFILE hFile, LPCSTR lpszName);
void ScratchpadDownload(HFILE hFile, LPCSTR lpszName);

DWORD FileSizeOf(LPCSTR lpszFile, bool& fExists);
LPCSTR FilePart(LPCSTR lpszPath);

// One binmail command at the mail prompt for each recipient, groups by member.
void WriteBinmailCommands(HFILE hFile, const BINMAILOBJ* lpRecord);

}  // namespace connectscript
