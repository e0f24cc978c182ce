// BUFFILE: a buffered line reader and block writer over a handle the caller opened
// (the BUFFILE closes it). TEXTBUILD: a growing text of CR LF lines in one block.
#pragma once

#include <windows.h>

#include <cstdarg>

constexpr WORD BUFFILE_MAX = 65280;

struct BUFFILE {
  LPBYTE lpBuffer;
  LPBYTE lpCurrent;  // read: next unread byte; write: next free byte
  HFILE hFile;
  WORD wMode;     // 0 read, 1 write
  WORD wBufSize;  // bytes of the buffer
  DWORD dwFileSize;
  DWORD dwPosition;  // read: file offset of the next byte; write: bytes waiting
  LPBYTE lpEnd;      // read: end of the buffered data
  BOOL fError;       // write: a write to the file failed
  BOOL fEof;
};
typedef BUFFILE FAR* LPBUFFILE;

LPBUFFILE OpenBufFile(HFILE hFile, WORD wMode);
// 1 while a line was read; 0 at the end of the file (a last line without its line
// end is stored and comes back with 0). Zero bytes in the file are skipped but
// counted in the position.
BOOL ReadBufFileLine(LPBUFFILE lpbf, LPSTR lpszLine, WORD cbLine, WORD FAR* lpwCount);
// 1 when the bytes were taken; 0 when the count exceeds the buffer or a write of
// the waiting bytes failed.
BOOL WriteBufFile(LPBUFFILE lpbf, LPCVOID lpData, WORD cbData);
void SeekBufFile(LPBUFFILE lpbf, DWORD dwOffset);
DWORD GetBufFileSize(LPBUFFILE lpbf);
DWORD GetBufFilePos(LPBUFFILE lpbf);
// 1 when every byte reached the file and the handle closed; 0 otherwise.
BOOL CloseBufFile(LPBUFFILE lpbf);

struct TEXTBUILD {
  WORD wKind;
  DWORD dwLength;    // characters appended, line ends not counted
  DWORD dwSize;      // bytes of text, CR LF included
  DWORD dwCapacity;  // bytes allocated
  LPSTR lpText;      // null while nothing was appended
  WORD wFlags;       // TB_LEADINGBLANK
};
typedef TEXTBUILD FAR* LPTEXTBUILD;

constexpr WORD TB_LEADINGBLANK = 0x0001;
constexpr int TEXTBUILD_LINE_MAX = 99;
constexpr int WRAP_COLUMNS = 74;

LPTEXTBUILD CreateTextBuild(WORD wKind, WORD wFlags);
// 1 appended; 0 when the text could not grow (the builder is left as it was).
// A formatted line longer than 99 characters is cut.
BOOL AppendTextBuildLine(LPTEXTBUILD lptb, LPCSTR lpszFormat, ...);
BOOL AppendTextBuildLineV(LPTEXTBUILD lptb, LPCSTR lpszFormat, va_list args);
BOOL AppendWrappedText(LPTEXTBUILD lptb, LPCSTR lpszText);
LPSTR GetTextBuildText(LPTEXTBUILD lptb);
DWORD GetTextBuildLength(LPTEXTBUILD lptb);
DWORD GetTextBuildSize(LPTEXTBUILD lptb);
BOOL FreeTextBuild(LPTEXTBUILD lptb);
