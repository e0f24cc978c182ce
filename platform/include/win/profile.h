/* Profile (INI) functions.
 *
 * A file name without a drive or folder names a file in the Windows folder
 * (C:\WINDOWS); any other name is a DOS path. Sections and keys are matched without
 * regard to case and blanks around them; values are trimmed and lose one pair of
 * enclosing quotes. A write replaces the whole file in one step (a temporary file,
 * flushed, renamed over the old one), so a crash leaves the old file or the new one;
 * comments, order and lines it does not understand are kept. Files are cached and
 * read again when the file on disk changes. */
#ifndef WIN_PROFILE_H
#define WIN_PROFILE_H

#include "win/types.h"

WIN_BEGIN_DECLS

/* lpszSection NULL: the section names; lpszEntry NULL: the keys of the section; each
 * NUL-terminated, the list ended by a second NUL. Too small a buffer gets what fits
 * (the last name cut) and the result cbReturnBuffer - 2; a single value is cut to
 * cbReturnBuffer - 1 characters. The result is the number of characters copied,
 * without the final NUL. */
WINAPI_EXPORT int GetPrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault,
                                          LPSTR lpszReturnBuffer, int cbReturnBuffer, LPCSTR lpszFilename);
/* The leading decimal digits of the value (an optional '-' gives the 16-bit two's
 * complement); 0 when the value holds no number; nDefault when the key is missing or
 * empty. */
WINAPI_EXPORT UINT GetPrivateProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault, LPCSTR lpszFilename);
/* lpszString NULL deletes the key, lpszEntry NULL the whole section; all three NULL
 * only drops the cache. */
WINAPI_EXPORT BOOL WritePrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString,
                                             LPCSTR lpszFilename);

/* The same on WIN.INI. */
WINAPI_EXPORT int GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault, LPSTR lpszReturnBuffer,
                                   int cbReturnBuffer);
WINAPI_EXPORT UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
WINAPI_EXPORT BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString);

WIN_END_DECLS

#endif
