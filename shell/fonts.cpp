/*
 * Holds the screen font handles that the program and its add-ons draw with, and the LOGFONT
 * records behind those the user can choose. LoadFonts fills both at startup, taking each record
 * from the font file where the file holds it whole and from a built-in default otherwise.
 * ApplyUserFont is the way to a later change: it stores the record, makes the handles again and
 * then tells the windows concerned. It does not write the file, so SaveFontFile is a separate
 * step. A handle in the table lives only until its font is replaced or FreeFonts runs.
 */
#include "shell/fonts.h"

#include <tivor.h>

#include <cstring>
#include <string>

#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/intl.h"
#include "msgbase/texts.h"
#include "session/sessionstate.h"

LOGFONT aUserFonts[UF_COUNT];
HFONT aFonts[FI_COUNT];
BOOL fStdFont;
HWND hwndFontStatusBar;
HWND hwndFontLists;

namespace {

struct FONTDEFAULT {
  const char* lpszFace;
  int16_t nWeight;
  BYTE bCharSet, bOutPrecision, bClipPrecision, bQuality, bPitchAndFamily;
};

// File order.
constexpr FONTDEFAULT aDefaults[UF_COUNT] = {
    {"Courier New", 0, 0, 0, 0, 2, 0x31},  // edit
    {"Terminal", 0, 255, 0, 0, 0, 0x31},   // terminal
    {"Arial", 0, 0, 0, 0, 2, 0x22},        // thread
    {"Courier New", 0, 0, 0, 0, 2, 0x31},  // message
    {"Arial", 400, 0, 0, 0, 2, 0x22},      // status bar
    {"Arial", 400, 0, 2, 1, 2, 0x22},      // conference list
    {"Arial", 0, 0, 0, 0, 2, 0x22},        // service lists
    {"Courier New", 0, 0, 0, 0, 2, 0x31},  // fixed
};

// The user font each of its handles comes from.
constexpr int aMainIndex[UF_COUNT] = {FI_EDIT,      FI_TERMINAL, FI_THREAD,   FI_MESSAGE,
                                      FI_STATUSBAR, FI_CONFLIST, FI_VABLISTS, FI_FIXED};

// 96 stands in both for a missing screen DC and for a figure that is not positive, so the point
// conversions can rely on a positive value.
int ScreenLogPixelsY() {
  HDC hdc = GetDC(0);
  int n = hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 96;
  if (hdc) ReleaseDC(0, hdc);
  return n > 0 ? n : 96;
}

// Built byte by byte, so neither alignment nor the machine's byte order matters: 89 44 in the file
// reads as 0x4489.
WORD Le16(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }
void PutLe16(BYTE* p, WORD w) {
  p[0] = BYTE(w);
  p[1] = BYTE(w >> 8);
}

// The callers create the new font before this runs, so the old one goes only afterwards. If
// creation gave 0, the slot becomes 0.
void Replace(int nIndex, HFONT hfont) {
  if (aFonts[nIndex] && aFonts[nIndex] != hfont) DeleteObject(aFonts[nIndex]);
  aFonts[nIndex] = hfont;
}

HFONT CreateHelv(int nPoints, int nWeight, int nLogPixelsY) {
  LOGFONT lf{};
  // A negative height asks for the character height without internal leading. 8 points at 96 dots
  // per inch is 10.67, rounded to -11.
  lf.lfHeight = int16_t(-MulDiv(nPoints, nLogPixelsY, 72));
  lf.lfWeight = int16_t(nWeight);
  lf.lfCharSet = 0;
  lf.lfOutPrecision = 2;
  lf.lfClipPrecision = 0;
  lf.lfQuality = 2;
  lf.lfPitchAndFamily = 0x22;
  strcpy(lf.lfFaceName, "Helv");
  return CreateFontIndirect(&lf);
}

// Works on a copy, so the user's record keeps its own weight. Underlining is only ever added: a
// base that is underlined stays so with fUnderline 0.
HFONT CreateVariant(const LOGFONT& base, int nWeight, BOOL fUnderline) {
  LOGFONT lf = base;
  lf.lfWeight = int16_t(nWeight);
  if (fUnderline) lf.lfUnderline = 1;
  return CreateFontIndirect(&lf);
}

}  // namespace

void DefaultUserFont(int nFont, int nLogPixelsY, LOGFONT* lf) {
  // Cleared before the range check, so a bad index gives an all-zero record, and the fields the
  // table lacks, such as width and italic, are zero.
  memset(lf, 0, sizeof *lf);
  if (nFont < 0 || nFont >= UF_COUNT) return;
  const FONTDEFAULT& d = aDefaults[nFont];
  // Each default is 10 points high: -13 at 96 dots per inch, -17 at 120.
  lf->lfHeight = int16_t(-MulDiv(10, nLogPixelsY, 72));
  lf->lfWeight = d.nWeight;
  lf->lfCharSet = d.bCharSet;
  lf->lfOutPrecision = d.bOutPrecision;
  lf->lfClipPrecision = d.bClipPrecision;
  lf->lfQuality = d.bQuality;
  lf->lfPitchAndFamily = d.bPitchAndFamily;
  lstrcpyn(lf->lfFaceName, d.lpszFace, LF_FACESIZE);
}

// Five 16-bit numbers at 0 to 9, eight single bytes at 10 to 17, then 32 bytes of face name, 50 in
// all, which the caller must have checked are there. The int16_t casts bring the sign back: F3 FF
// is 0xFFF3, read as -13.
void ReadLogFont(const BYTE* p, LOGFONT* lf) {
  lf->lfHeight = int16_t(Le16(p));
  lf->lfWidth = int16_t(Le16(p + 2));
  lf->lfEscapement = int16_t(Le16(p + 4));
  lf->lfOrientation = int16_t(Le16(p + 6));
  lf->lfWeight = int16_t(Le16(p + 8));
  lf->lfItalic = p[10];
  lf->lfUnderline = p[11];
  lf->lfStrikeOut = p[12];
  lf->lfCharSet = p[13];
  lf->lfOutPrecision = p[14];
  lf->lfClipPrecision = p[15];
  lf->lfQuality = p[16];
  lf->lfPitchAndFamily = p[17];
  memcpy(lf->lfFaceName, p + 18, LF_FACESIZE);
  lf->lfFaceName[LF_FACESIZE - 1] = 0;  // a name from a file is always ended
}

// Must keep the same offsets as ReadLogFont. Numbers are cut to their low 16 bits, so -13 goes out
// as F3 FF.
void WriteLogFont(BYTE* p, const LOGFONT* lf) {
  PutLe16(p, WORD(lf->lfHeight));
  PutLe16(p + 2, WORD(lf->lfWidth));
  PutLe16(p + 4, WORD(lf->lfEscapement));
  PutLe16(p + 6, WORD(lf->lfOrientation));
  PutLe16(p + 8, WORD(lf->lfWeight));
  p[10] = lf->lfItalic;
  p[11] = lf->lfUnderline;
  p[12] = lf->lfStrikeOut;
  p[13] = lf->lfCharSet;
  p[14] = lf->lfOutPrecision;
  p[15] = lf->lfClipPrecision;
  p[16] = lf->lfQuality;
  p[17] = lf->lfPitchAndFamily;
  // The name and zeros after it: no bytes of memory reach the file.
  size_t n = strnlen(lf->lfFaceName, LF_FACESIZE - 1);
  // n is at most 31, so the last of the 32 bytes stays zero even if the face in memory has no end.
  memset(p + 18, 0, LF_FACESIZE);
  memcpy(p + 18, lf->lfFaceName, n);
}

FONTFILESTATE ParseFontFile(const BYTE* p, size_t cb, int nLogPixelsY, LOGFONT* fonts) {
  // The defaults go in first, so each record the file cannot supply is already right whichever way
  // this returns.
  for (int i = 0; i < UF_COUNT; ++i) DefaultUserFont(i, nLogPixelsY, &fonts[i]);
  if (cb < FONTFILE_HEADER) return FF_DAMAGED;
  bool current = Le16(p) == FONTFILE_MAGIC && Le16(p + 2) == FONTFILE_VERSION;
  // Any header that is not the current one is taken for the older layout, whose records fill only
  // the first five fonts.
  size_t nRecords = current ? size_t(UF_COUNT) : FONTFILE_OLD_RECORDS;
  // The division drops a record that is cut off: 310 bytes leave 306 after the header, so 6
  // records are read and the last two fonts keep their defaults.
  size_t whole = (cb - FONTFILE_HEADER) / LOGFONT_BYTES;
  size_t n = whole < nRecords ? whole : nRecords;
  for (size_t i = 0; i < n; ++i) ReadLogFont(p + FONTFILE_HEADER + i * LOGFONT_BYTES, &fonts[i]);
  if (current) return n == UF_COUNT ? FF_CURRENT : FF_SHORT;
  return n == FONTFILE_OLD_RECORDS ? FF_OLD : FF_DAMAGED;
}

// Variants are made from the same record as their main font, so they must be remade with it or
// they would keep the old face and size.
void CreateUserFonts(int nFont) {
  if (nFont < 0 || nFont >= UF_COUNT) return;
  const LOGFONT& lf = aUserFonts[nFont];
  Replace(aMainIndex[nFont], CreateFontIndirect(&lf));
  switch (nFont) {
    case UF_THREAD:
      Replace(FI_THREADBOLD, CreateVariant(lf, 700, FALSE));
      break;
    case UF_CONFLIST:
      Replace(FI_CONFLISTBOLD, CreateVariant(lf, 700, FALSE));
      break;
    case UF_VABLISTS:
      Replace(FI_VABLISTSBOLD, CreateVariant(lf, 700, FALSE));
      Replace(FI_VABLISTSLINK, CreateVariant(lf, 700, TRUE));
      break;
    default:
      break;
  }
}

BOOL SaveFontFile() {
  BYTE file[FONTFILE_SIZE];
  PutLe16(file, FONTFILE_MAGIC);
  PutLe16(file + 2, FONTFILE_VERSION);
  for (int i = 0; i < UF_COUNT; ++i) WriteLogFont(file + FONTFILE_HEADER + i * LOGFONT_BYTES, &aUserFonts[i]);
  char szTemp[PATH_MAX_DOS], szTarget[PATH_MAX_DOS];
  if (!MakeFolderPath(szTemp, sizeof szTemp, FONTFILE_TEMP, FOLDER_DATA) ||
      !MakeFolderPath(szTarget, sizeof szTarget, FONTFILE_NAME, FOLDER_DATA))
    return FALSE;
  // The new file is complete on disk before it takes the old one's place.
  HFILE h = _lcreat(szTemp, 0);
  if (h == HFILE_ERROR) {
    AddEventLogLine(LOG_ERROR | LOG_DISKIO, "File create failure: %s", FONTFILE_NAME);
    return FALSE;
  }
  bool ok = WriteAll(h, file, sizeof file);
  // _lclose comes first in the expression so the handle is closed even after a failed write. A
  // failing close counts as a failed save.
  ok = _lclose(h) == 0 && ok;
  if (!ok || !ReplaceFileSafely(szTemp, szTarget)) {
    DosRemove(szTemp);
    AddEventLogLine(LOG_ERROR | LOG_DISKIO, "File write failure: %s", FONTFILE_NAME);
    return FALSE;
  }
  return TRUE;
}

void LoadFonts() {
  int dpi = ScreenLogPixelsY();
  // The setting is read only on screens wider than 640 pixels; at 640 or less the flag is off
  // whatever the file says.
  fStdFont = GetSystemMetrics(SM_CXSCREEN) > 640 ? GetIniInt("Settings", "stdfont", 0) != 0 : FALSE;
  Replace(FI_SMALL, CreateHelv(8, 400, dpi));
  Replace(FI_SMALLBOLD, CreateHelv(8, 700, dpi));
  Replace(FI_HELV10, CreateHelv(10, 400, dpi));
  // Stored without Replace, because a stock object must not be deleted when fonts are loaded
  // again.
  aFonts[FI_SYSTEM] = (HFONT)GetStockObject(SYSTEM_FONT);

  char szPath[PATH_MAX_DOS];
  std::string bytes;
  bool have = MakeFolderPath(szPath, sizeof szPath, FONTFILE_NAME, FOLDER_DATA) && ReadWholeFile(szPath, bytes);
  FONTFILESTATE state =
      have ? ParseFontFile(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), dpi, aUserFonts) : FF_MISSING;
  // ParseFontFile did not run in this case, so the defaults it would have laid down are set here.
  if (!have)
    for (int i = 0; i < UF_COUNT; ++i) DefaultUserFont(i, dpi, &aUserFonts[i]);
  switch (state) {
    case FF_OLD:
      // Converted once: the new file replaces the old one only when it is written whole.
      if (!SaveFontFile()) AddEventLogLine(LOG_WARNING | LOG_STARTUP, "%s kept in its older layout", FONTFILE_NAME);
      break;
    case FF_SHORT:
    case FF_DAMAGED:
      AddEventLogLine(LOG_WARNING | LOG_STARTUP, "%s is short: default fonts for what it lacks", FONTFILE_NAME);
      break;
    default:
      break;
  }
  // Comes after the records are settled, since each handle is made from aUserFonts.
  for (int i = 0; i < UF_COUNT; ++i) CreateUserFonts(i);
}

void FreeFonts() {
  for (int i = 0; i < FI_COUNT; ++i) {
    if (i != FI_SYSTEM && aFonts[i]) DeleteObject(aFonts[i]);
    // Cleared so that a second call finds nothing to delete and GETTIVORFONT gives 0 instead of a
    // dead handle.
    aFonts[i] = 0;
  }
}

void ApplyUserFont(int nFont, const LOGFONT* lf) {
  if (nFont < 0 || nFont >= UF_COUNT) return;
  aUserFonts[nFont] = *lf;
  aUserFonts[nFont].lfFaceName[LF_FACESIZE - 1] = 0;
  // The handles must be new before any window is told. The old ones are deleted by then, so a
  // window has to fetch its font again from aFonts.
  CreateUserFonts(nFont);
  switch (nFont) {
    case UF_MESSAGE:
      BroadcastToMdiChildren(WM_DISPLAYCHANGED, DC_MESSAGEFONT, 0);
      break;
    case UF_EDIT:
      BroadcastToMdiChildren(WM_DISPLAYCHANGED, DC_EDITFONT, 0);
      break;
    case UF_TERMINAL:
      if (hwndTerminal && IsWindow(hwndTerminal)) SendMessage(hwndTerminal, WM_DISPLAYCHANGED, 0, 0);
      break;
    case UF_THREAD:
      BroadcastToMdiChildren(WM_DISPLAYCHANGED, DC_THREADFONT, 0);
      break;
    case UF_STATUSBAR:
      // This window is given the handle itself, and the 1 asks it to redraw at once.
      if (hwndFontStatusBar && IsWindow(hwndFontStatusBar))
        SendMessage(hwndFontStatusBar, WM_SETFONT, (WPARAM)aFonts[FI_STATUSBAR], 1);
      break;
    case UF_CONFLIST:
      BroadcastToMdiChildren(WM_DISPLAYCHANGED, DC_CONFLISTFONT, 0);
      break;
    case UF_VABLISTS:
      if (hwndFontLists && IsWindow(hwndFontLists)) SendMessage(hwndFontLists, WM_DISPLAYCHANGED, 5, 0);
      break;
    case UF_FIXED:
      BroadcastToMdiChildren(WM_DISPLAYCHANGED, DC_FIXEDFONT, 0);
      break;
  }
}

// wIndex is unsigned, so one upper bound is enough. The handle is only lent: the caller must not
// delete it.
extern "C" HFONT WINAPI GETTIVORFONT(WORD wIndex) { return wIndex < FI_COUNT ? aFonts[wIndex] : 0; }

// Undoes PointsToHeight to the nearest point: -13 at 96 gives 9.75, rounded to 10.
int HeightToPoints(int nHeight, int nLogPixelsY) { return -MulDiv(nHeight, 72, nLogPixelsY > 0 ? nLogPixelsY : 96); }
int PointsToHeight(int nPoints, int nLogPixelsY) { return -MulDiv(nPoints, nLogPixelsY, 72); }

namespace {
// Dialog index -> file order: message, edit, terminal, thread, status bar, conference
// list, service lists, fixed.
constexpr int aDialogOrder[UF_COUNT] = {UF_MESSAGE,   UF_EDIT,     UF_TERMINAL, UF_THREAD,
                                        UF_STATUSBAR, UF_CONFLIST, UF_VABLISTS, UF_FIXED};
}  // namespace

int FontOfDialogIndex(int nIndex) { return nIndex >= 0 && nIndex < UF_COUNT ? aDialogOrder[nIndex] : -1; }
// The table names each user font once, so this is the exact inverse of FontOfDialogIndex:
// UF_MESSAGE gives 0, and 0 gives UF_MESSAGE.
int DialogIndexOfFont(int nFont) {
  for (int i = 0; i < UF_COUNT; ++i)
    if (aDialogOrder[i] == nFont) return i;
  return -1;
}
