// Menu help on the status line and the enabled, checked and text state of the
// menu items whenever a menu opens.
#include "shell/addons.h"
#include "shell/shell.h"

#include <cstdio>
#include <cstring>

#include "msgbase/msgbase.h"
#include "msgbase/outbasket.h"
#include "res/shell.h"
#include "session/sessionstate.h"
#include "shell/controls/controls.h"
#include "views/conflist.h"
#include "views/msgwnd.h"

BOOL(FAR* lpfnGetToolHelpText)(WORD wId, LPSTR lpszOut, size_t cbOut) = GetToolHelpText;
HMENU hMenuUtilities;
WORD wNextToolId = 8000;

namespace {

struct HELPROW {
  WORD wId, wHelp, wReason;
};
constexpr HELPROW aCommandHelp[] = {
#include "shell/menuhelp_table.inc"
    {0, 0, 0},
};
static_assert(sizeof aCommandHelp / sizeof aCommandHelp[0] == 119, "118 commands and the end row");

struct POPUPHELP {
  HMENU hPopup;
  WORD wHelp;
};
POPUPHELP aMessageHelp[] = {{0, 7001}, {0, 7002}, {0, 7003}, {0, 7004}, {0, 7199},
                            {0, 7005}, {0, 7380}, {0, 7006}, {0, 7007}, {0, 0}};
POPUPHELP aMainHelp[] = {{0, 7001}, {0, 7003}, {0, 7004}, {0, 7199}, {0, 8109},
                         {0, 7005}, {0, 7006}, {0, 7007}, {0, 0}};
POPUPHELP aTerminalHelp[] = {{0, 7001}, {0, 7002}, {0, 7003}, {0, 7004}, {0, 7199},
                             {0, 8061}, {0, 7006}, {0, 7007}, {0, 0}};

void Fill(HMENU hMenu, POPUPHELP* t) {
  for (int i = 0; t[i].wHelp; ++i) t[i].hPopup = hMenu ? GetSubMenu(hMenu, i) : 0;
}

WORD FindPopupHelp(HMENU hMenu, HMENU hPopup) {
  POPUPHELP* t = hMenu == hMenuMessage    ? aMessageHelp
                 : hMenu == hMenuMain     ? aMainHelp
                 : hMenu == hMenuTerminal ? aTerminalHelp
                                          : nullptr;
  if (!t) return 0;
  for (int i = 0; t[i].wHelp; ++i)
    if (t[i].hPopup == hPopup && hPopup) return t[i].wHelp;
  return 0;
}

bool IsNewUser() {
  return (szNickname[0] | 0x20) == 'n' && (szNickname[1] | 0x20) == 'e' && (szNickname[2] | 0x20) == 'w' &&
         !szNickname[3];
}

// The status line's texts until the status bar is there to hold them.
char aszParts[5][160];
char szSimple[160];
BOOL fSimple;

}  // namespace

void SetStatusText(int nPart, LPCSTR lpszText) {
  char* t = nPart == 0xFF ? szSimple : (nPart >= 0 && nPart < 5) ? aszParts[nPart] : nullptr;
  if (!t) return;
  std::snprintf(t, 160, "%s", lpszText ? lpszText : "");
  // The bar (STB_SETTEXT: low byte the part, 0x01 in the high byte no border).
  if (hwndStatusBar && IsWindow(hwndStatusBar))
    SendMessage(hwndStatusBar, 1025, WPARAM(nPart == 0xFF ? 0x01FF : (0x0400 | nPart)), LPARAM(t));
}

void SetStatusSimple(BOOL f) {
  fSimple = f;
  if (hwndStatusBar && IsWindow(hwndStatusBar)) SendMessage(hwndStatusBar, 1033, WPARAM(f ? 1 : 0), 0);
}

LPCSTR GetStatusText(int nPart) {
  if (nPart == 0xFF) return szSimple;
  return nPart >= 0 && nPart < 5 ? aszParts[nPart] : "";
}
BOOL IsStatusSimple() { return fSimple; }

void FillPopupHelpTables() {
  Fill(hMenuMessage, aMessageHelp);
  Fill(hMenuMain, aMainHelp);
  Fill(hMenuTerminal, aTerminalHelp);
}

void ShowMenuHelp(HWND hwndFrame, HMENU hMenu, WORD wId, HMENU hPopup, WORD wFlags) {
  // One help line of any source fits, a tool's 159 characters too.
  char text[160];
  text[0] = 0;
  bool fClosing = wFlags == 0xFFFF && !hMenu;
  if (!fClosing) {
    if (wFlags & MF_POPUP) {
      WORD w = 0;
      if (hPopup && hPopup == hMenuUtilities)
        w = 7144;
      else if (hPopup && hwndFrame && hPopup == GetSystemMenu(hwndFrame, FALSE))
        w = 7000;
      else
        w = FindPopupHelp(hMenu, hPopup);
      if (w) std::snprintf(text, sizeof text, "%s", LoadText(w));
    }
    if (!text[0] && wId >= 8000 && wId <= 8100 && lpfnGetToolHelpText) {
      char tool[256] = "";
      lpfnGetToolHelpText(wId, tool, sizeof tool);
      lstrcpyn(text, tool, sizeof text);  // bounded: a tool's line may be longer
    }
    if (!text[0] && !(wFlags & MF_POPUP)) {
      for (const HELPROW& r : aCommandHelp) {
        if (!r.wId || r.wId != wId) continue;
        if ((wFlags & MF_GRAYED) && r.wReason) {
          if (hwndModeless)
            std::snprintf(text, sizeof text, "%s", LoadText(7674));
          else
            std::snprintf(text, sizeof text, "%s%s", LoadText(7673), LoadText(r.wReason));
        } else if (r.wId == 2000 && IsNewUser()) {
          std::snprintf(text, sizeof text, "%s", LoadText(7373));
        } else {
          std::snprintf(text, sizeof text, "%s", LoadText(r.wHelp));
        }
        break;
      }
    }
  }
  SetStatusSimple(text[0] != 0);
  if (text[0]) SetStatusText(0xFF, text);
  if (fClosing && hwndModeless && IsWindow(hwndModeless)) SetFocus(hwndModeless);
}

namespace {

void Grey(HMENU hMenu, UINT id, bool fGrey) {
  EnableMenuItem(hMenu, id, MF_BYCOMMAND | (fGrey ? MF_GRAYED : MF_ENABLED));
}
void Check(HMENU hMenu, UINT id, bool fCheck) {
  CheckMenuItem(hMenu, id, MF_BYCOMMAND | (fCheck ? MF_CHECKED : MF_UNCHECKED));
}
void Text(HMENU hMenu, UINT id, UINT uText) { ModifyMenu(hMenu, id, MF_BYCOMMAND | MF_STRING, id, LoadText(uText)); }

bool ClassIs(HWND hwnd, const char* name) {
  char cls[32] = "";
  GetClassName(hwnd, cls, sizeof cls);
  for (int i = 0; name[i]; ++i)
    if ((cls[i] | 0x20) != (name[i] | 0x20)) return false;
  return true;
}

}  // namespace

// State of the active window, for the rules that follow the message window; the
// message window fills it when it lands (0 means no message window).
namespace {

// The state bits of the active child for the menus: 0x20 messages may be written,
// 0x10 a message window with a topic, 0x01 Mail, 0x02 a current message, 0x40 a
// local topic; 0x04/0x08 the Conference List with a conference or a topic selected.
DWORD MessageWindowState(HWND hwndChild) {
  if (IsMessageWindow(hwndChild)) {
    DWORD b = 0x20;
    MSGWNDDATA* d = GetMessageWindowData(hwndChild);
    HTOPIC t = d ? d->hTopic : nullptr;
    if (!t) return b;
    b |= 0x10;
    HCONF c = CONFERENCEFROMTOPIC(t);
    if (c && IsMailConference(c)) b |= 0x01;
    if (d->hMsg) b |= 0x02;
    if ((t->rec.wFlags & TF_READONLY) && !(c && ISMODERATOR(c, szNickname))) b &= ~DWORD(0x20);
    if (t->rec.wFlags & TF_LOCAL) b |= 0x40;
    return b;
  }
  DWORD b = 0x20;
  if (hwndChild && hwndChild == hwndConfList) {
    HCONF c = nullptr;
    b = SelectedConference(&c) ? 0x28 : 0x24;
    if (c && IsMailConference(c)) b |= 0x01;
  }
  return b;
}

}  // namespace

DWORD(FAR* lpfnMessageWindowState)(HWND hwndChild) = MessageWindowState;

LRESULT UpdateMenuState(HWND hwndChild, HMENU hMenu) {
  LRESULT r = 0;
  bool fEditing = hwndModeless != 0;
  bool fNoConfs = GETCONFERENCE(0) == 0;
  for (UINT id : {2010u, 2156u, 2062u, 2071u, 2068u}) Grey(hMenu, id, fNoConfs || fEditing);
  for (const HELPROW& h : aCommandHelp)
    if (h.wId && h.wReason == 7674) Grey(hMenu, h.wId, fEditing);
  for (UINT id = 8000; id < wNextToolId && id <= 8100; ++id) Grey(hMenu, id, fEditing);
  Grey(hMenu, 2063, fNoConfs || fEditing);
  for (UINT id : {2069u, 2040u, 2147u}) Grey(hMenu, id, dwTotalUnread == 0 || fEditing);
  for (UINT id : {2135u, 2136u}) Grey(hMenu, id, dwTotalMarked == 0 || fEditing);
  Grey(hMenu, 2114, wOnline != 0 || GETOBJECTCOUNT() <= 0 || fEditing);
  Grey(hMenu, 2140, wOnline != 0 || fEditing);
  Grey(hMenu, 2028, hwndActiveChild && (hwndActiveChild == hwndConfList || hwndActiveChild == hwndOutBasket));
  Grey(hMenu, 2059, fNoConfs || fEditing);
  Grey(hMenu, 2150, fEditing || !fToolbar);
  // The text first: changing it gives the item back its enabled state.
  if (hMenu == hMenuMessage || hMenu == hMenuMain) Text(hMenu, 2000, IsNewUser() ? 8001 : 8002);
  Grey(hMenu, 2000, wOnline != 0 || fEditing);
  Check(hMenu, 2106, fToolbar);
  Check(hMenu, 2107, fStatusBar);
  Check(hMenu, 2157, !fStripUsenetHeaders);

  bool fPopup = hMenu == GetSubMenu(hMenuPopups, 0);
  if (hMenu == hMenuMessage || fPopup) {
    if (hwndActiveChild && hwndActiveChild == hwndOutBasket)
      Grey(hMenu, 2179, true);
    else {
      Grey(hMenu, 2179, false);
      Check(hMenu, 2179, hwndChild && GetProp(hwndChild, "tvx_font") != 0);
    }
    HWND hwndFocus = GetFocus();
    DWORD dwMsgState = lpfnMessageWindowState ? lpfnMessageWindowState(hwndActiveChild) : 0;
    if (!hwndFocus || !ClassIs(hwndFocus, "edit")) {
      for (UINT id : {2022u, 2036u, 2038u, 2037u, 2035u, 2081u, 2129u}) Grey(hMenu, id, true);
      Grey(hMenu, 2053, dwMsgState == 0);
    } else {
      LONG style = LONG(GetWindowLong(hwndFocus, GWL_STYLE));
      bool fReadOnly = (style & ES_READONLY) != 0;
      LRESULT sel = SendMessage(hwndFocus, EM_GETSEL, 0, 0);
      bool fSel = LOWORD(sel) != HIWORD(sel);
      Grey(hMenu, 2037, !(IsClipboardFormatAvailable(CF_TEXT) && !fReadOnly));
      Grey(hMenu, 2022, !fSel);
      Grey(hMenu, 2036, !(fSel && !fReadOnly));
      Grey(hMenu, 2038, !(fSel && !fReadOnly));
      Grey(hMenu, 2035, !(SendMessage(hwndFocus, EM_CANUNDO, 0, 0) && !fReadOnly));
      Grey(hMenu, 2081, !(hwndQuoteMsgWnd && !fReadOnly));
      Grey(hMenu, 2129, !((style & ES_MULTILINE) && !fReadOnly));
      Grey(hMenu, 2053, false);
    }
    if (fPopup) return r;
  }
  if ((hMenu == hMenuMain || hMenu == hMenuMessage) && hwndActiveChild) {
    // The state bits of the active window: 0x20 a window of messages, 0x10 with a
    // topic, 0x01 Mail, 0x02 a current message, 0x40 a local topic; 0x04/0x08 the
    // conference list with a conference or a topic selected.
    DWORD b = 0;
    if (!fEditing) b = lpfnMessageWindowState ? lpfnMessageWindowState(hwndActiveChild) : 0x20;
    bool A = !(b & 0x10) && !(b & 0x02), B = !(b & 0x10);
    bool fCtrl = GetKeyState(VK_CONTROL) < 0;
    if (hMenu == hMenuMessage) Text(hMenu, 2085, fCtrl ? 8003 : 8004);
    Grey(hMenu, 2085, A);  // after its text
    for (UINT id : {2049u, 2060u, 2164u, 2072u, 2152u, 2108u, 2095u, 2097u, 9011u, 2023u, 2029u, 2133u, 2075u, 9002u})
      Grey(hMenu, id, A);
    Grey(hMenu, 2111, !(b & (0x02 | 0x08 | 0x10)));
    Grey(hMenu, 2139, A || (b & 0x41));
    for (UINT id : {2024u, 2025u, 2161u, 2050u}) Grey(hMenu, id, B);
    for (UINT id : {2026u, 2027u}) Grey(hMenu, id, A || !(b & 0x20));
    Grey(hMenu, 2148, fNoConfs || fEditing || !(b & 0x1C) || (b & 0x41));
    Grey(hMenu, 2086, !(b & 0x18) || (b & 0x40));
    for (UINT id : {2101u, 2128u}) Grey(hMenu, id, B || (b & 0x41));
    Grey(hMenu, 2047, false);
    // The message window's order items are radio items, with a round mark.
    if (hMenu == hMenuMessage && nViewMode >= 0 && nViewMode <= 2)
      CreateRadioCheckBitmap(hMenu, 2077, 2079, UINT(2077 + nViewMode));
    else
      for (UINT id = 2077; id <= 2079; ++id) Check(hMenu, id, int(id - 2077) == nViewMode);
    // The message items say what they would do to the current message.
    HMSG m =
        hMenu == hMenuMessage && IsMessageWindow(hwndActiveChild) ? MessageWindowMessage(hwndActiveChild) : nullptr;
    if (m) {
      Text(hMenu, 2049, ISREAD(m) ? 8005 : 8006);
      Text(hMenu, 2060, ISKEPT(m) ? 8007 : 8008);
      Text(hMenu, 2164, ISREADLOCK(m) ? 8009 : 8010);
      Text(hMenu, 2072, ISMARKED(m) ? 8011 : 8012);
      Text(hMenu, 2095, ISDELETED(m) ? 8013 : 8014);
      Text(hMenu, 2097, ISIGNORED(m) ? 8015 : 8016);
      Text(hMenu, 2108, ISPRIORITY(m) ? 8156 : 8155);
      // A changed text gives the item back its enabled state.
      for (UINT id : {2049u, 2060u, 2164u, 2072u, 2095u, 2097u, 2108u}) Grey(hMenu, id, A);
    }
  }
  if (hMenu == hMenuMain) {
    Check(hMenu, 2172, fAutoExpand);
    Check(hMenu, 2173, fMailFirst);
  }
  return r;
}
