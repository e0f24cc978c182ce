// The program's sixteen screen fonts: eight the user chooses, kept in TIVOR.FNT in the
// data directory, and eight derived or fixed ones; the Font Settings dialog.
#pragma once

#include <tivor.h>

#include <cstddef>

// The user fonts in file order.
enum USERFONT {
  UF_EDIT,
  UF_TERMINAL,
  UF_THREAD,
  UF_MESSAGE,
  UF_STATUSBAR,
  UF_CONFLIST,
  UF_VABLISTS,
  UF_FIXED,
  UF_COUNT
};

// GETTIVORFONT's indexes.
enum FONTINDEX {
  FI_EDIT,
  FI_TERMINAL,
  FI_THREAD,
  FI_THREADBOLD,
  FI_MESSAGE,
  FI_SMALL,
  FI_SMALLBOLD,
  FI_HELV10,
  FI_SYSTEM,
  FI_STATUSBAR,
  FI_CONFLIST,
  FI_CONFLISTBOLD,
  FI_VABLISTS,
  FI_VABLISTSBOLD,
  FI_VABLISTSLINK,
  FI_FIXED,
  FI_COUNT
};

constexpr WORD FONTFILE_MAGIC = 0x4489;
constexpr WORD FONTFILE_VERSION = 0x0110;
constexpr size_t FONTFILE_HEADER = 4;
constexpr size_t FONTFILE_SIZE = FONTFILE_HEADER + UF_COUNT * LOGFONT_BYTES;  // 404
// The older layout: a header, five records and 48 bytes nobody reads.
constexpr size_t FONTFILE_OLD_RECORDS = 5;
constexpr size_t FONTFILE_OLD_SIZE = FONTFILE_HEADER + FONTFILE_OLD_RECORDS * LOGFONT_BYTES + 48;
constexpr char FONTFILE_NAME[] = "TIVOR.FNT";
constexpr char FONTFILE_TEMP[] = "TIVOR.FN$";

// Sent to the MDI children (and with wParam 0 to the terminal, 5 to the Lists window)
// when a font or the layout changed.
constexpr UINT WM_DISPLAYCHANGED = 1027;
constexpr WPARAM DC_EDITFONT = 1, DC_MESSAGEFONT = 2, DC_THREADFONT = 3, DC_LAYOUT = 4, DC_CONFLISTFONT = 5,
                 DC_FIXEDFONT = 6;

extern LOGFONT aUserFonts[UF_COUNT];  // the live records, in file order
extern HFONT aFonts[FI_COUNT];
extern BOOL fStdFont;

// The record a user font has before the user changes it, for a screen of nLogPixelsY.
void DefaultUserFont(int nFont, int nLogPixelsY, LOGFONT* lpFont);
// LOGFONT as the file holds it (50 bytes, little-endian); the face is always ended.
void ReadLogFont(const BYTE* p, LOGFONT* lpFont);
void WriteLogFont(BYTE* p, const LOGFONT* lpFont);

// What reading TIVOR.FNT found.
enum FONTFILESTATE { FF_MISSING, FF_CURRENT, FF_SHORT, FF_OLD, FF_DAMAGED };
// Reads the eight records from the file's bytes; every record the file does not hold
// whole gets its default.
FONTFILESTATE ParseFontFile(const BYTE* p, size_t cb, int nLogPixelsY, LOGFONT* lpFonts);

// Reads the settings, TIVOR.FNT (converting the older layout) and creates the fonts.
void LoadFonts();
// Writes TIVOR.FNT through a temporary file; the old file stays when this fails (0).
BOOL SaveFontFile();
// Creates the font(s) that come from one user font, deleting those they replace.
void CreateUserFonts(int nFont);
// Deletes every font the program made (the system font is not the program's).
void FreeFonts();
// A user font's new record: the fonts are made again and the windows are told.
void ApplyUserFont(int nFont, const LOGFONT* lpFont);

// The windows a font change reaches besides the MDI children; the shell sets them.
extern HWND hwndFontStatusBar;
extern HWND hwndFontLists;

// GETTIVORFONT (the add-on interface) hands these out.

// The Font Settings dialog (template 6211).
BOOL CALLBACK FontSettingsDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs it over hwndOwner; the entry shown first follows the active MDI child.
int FontSettings(HWND hwndOwner);
// The dialog's list order and names.
int FontOfDialogIndex(int nIndex);
int DialogIndexOfFont(int nFont);
// The point size a height stands for on a screen of nLogPixelsY, and back.
int HeightToPoints(int nHeight, int nLogPixelsY);
int PointsToHeight(int nPoints, int nLogPixelsY);
