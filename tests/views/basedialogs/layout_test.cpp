// Every text of the reading windows' dialogs fits the control that shows it, and every
// control its dialog: a label cut by its neighbour, a check box whose words run off its
// end, a clipped button caption or a button below the dialog's edge is caught here,
// template by template.
#include <string>
#include <vector>

#include "dialogs_fixture.h"
#include "res/conflist.h"
#include "res/findexp.h"
#include "res/findtext.h"
#include "res/lists.h"
#include "res/msgwnd.h"
#include "res/sidewin.h"
#include "shell/controls/biglist.h"
#include "shell/controls/tabbar.h"

namespace {

// Answering TRUE to WM_INITDIALOG alone leaves the rest to the dialog manager, so a template is
// measured as it was written, without a real dialog procedure that fills, moves or hides controls.
BOOL CALLBACK PlainDlgProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

std::string ClassOf(HWND h) {
  // Class names compare without regard to case in Windows, so the name is lowered before callers
  // match it with "static" or "button". A name over 63 characters would be cut.
  char sz[64] = {};
  GetClassName(h, sz, sizeof sz);
  for (char* p = sz; *p; ++p) *p = char(tolower(*p));
  return sz;
}

// The text as drawn: one "&" marks the next letter, "&&" is an ampersand.
std::string Shown(const std::string& s, bool prefix) {
  if (!prefix) return s;
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // The mark is skipped and the next character is taken without a second look, so "&File" gives
    // "File" and "A&&B" gives "A&B". A lone "&" at the very end has nothing to mark and stays.
    if (s[i] == '&' && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

// What does not fit in one control, or an empty text.
std::string Misfit(HWND h) {
  char text[512] = {};
  GetWindowText(h, text, sizeof text);
  if (!*text) return "";
  std::string cls = ClassOf(h);
  LONG style = GetWindowLong(h, GWL_STYLE);
  RECT rc;
  GetClientRect(h, &rc);
  int w = rc.right - rc.left, hgt = rc.bottom - rc.top;
  HDC hdc = GetDC(h);
  // A control that uses the system font answers 0. A fresh DC already holds that font, so nothing
  // is selected then and there is nothing to put back at the end.
  HFONT font = HFONT(SendMessage(h, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(hdc, font) : 0;
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  std::string why;
  auto width = [&](const std::string& s) {
    SIZE sz{};
    GetTextExtentPoint(hdc, s.c_str(), int(s.size()), &sz);
    return int(sz.cx);
  };
  // Only statics and buttons are measured. An edit, list or custom control falls through both
  // branches and counts as fitting.
  if (cls == "static") {
    int t = int(style & 0x0F);
    bool prefix = !(style & SS_NOPREFIX);
    std::string s = Shown(text, prefix);
    if (t == SS_LEFT || t == SS_CENTER || t == SS_RIGHT || t == SS_LEFTNOWORDWRAP || t == SS_SIMPLE) {
      bool wraps = t != SS_LEFTNOWORDWRAP && t != SS_SIMPLE;
      // A wrapping label too low for two lines can show only one, so it is measured as a single
      // line. With a text height of 16, a label 31 pixels high takes this branch and one 32 high
      // is wrapped.
      if (!wraps || hgt < 2 * tm.tmHeight) {
        if (width(s) > w) why = "needs " + std::to_string(width(s)) + " of " + std::to_string(w);
      } else {
        RECT calc{0, 0, w, 0};
        // DrawText gets the raw text because it handles "&" itself unless DT_NOPREFIX is given.
        // DT_CALCRECT draws nothing: it grows the height, and widens the rectangle only when a
        // single word is wider than the label, so both sides are compared below.
        DrawText(hdc, text, -1, &calc, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | (prefix ? 0 : DT_NOPREFIX));
        if (calc.bottom > hgt || calc.right > w)
          why = "needs " + std::to_string(calc.right) + "x" + std::to_string(calc.bottom) + " of " + std::to_string(w) +
                "x" + std::to_string(hgt);
      }
    }
  } else if (cls == "button") {
    int t = int(style & 0x0F);
    std::string s = Shown(text, true);
    // The caption's width alone is not enough, since each button type spends some of its width on
    // its own drawing. A caption 60 pixels wide needs 77 in a check box, 76 in a group box and 64
    // in a push button.
    int need = width(s);
    if (t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE || t == BS_RADIOBUTTON ||
        t == BS_AUTORADIOBUTTON)
      need += 13 + 4;  // the box and its gap
    else if (t == BS_GROUPBOX)
      need += 16;  // the frame's indent on both sides
    else
      need += 4;  // the 3-D edges
    if (need > w) why = "needs " + std::to_string(need) + " of " + std::to_string(w);
  }
  // The control's font must be out of the DC before the DC is released.
  if (old) SelectObject(hdc, old);
  ReleaseDC(h, hdc);
  return why.empty() ? "" : std::string("\"") + text + "\" " + why;
}

// A visible label, check box or button whose rectangle overlaps another visible
// control, other than a group box or frame round what it holds.
std::string Overlap(HWND hDlg) {
  std::vector<HWND> kids;
  // The control's own style bit is tested, not IsWindowVisible, which would also demand that the
  // dialog itself be on the screen.
  for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetWindowLong(c, GWL_STYLE) & WS_VISIBLE) kids.push_back(c);
  auto frame = [](HWND h) {
    std::string cls = ClassOf(h);
    LONG t = GetWindowLong(h, GWL_STYLE) & 0x0F;
    return (cls == "button" && t == BS_GROUPBOX) ||
           (cls == "static" && (t == SS_BLACKFRAME || t == SS_GRAYFRAME || t == SS_WHITEFRAME || t == SS_BLACKRECT ||
                                t == SS_GRAYRECT || t == SS_WHITERECT));
  };
  // The second index starts after the first, so each pair is compared once and no control is
  // compared with itself.
  for (size_t i = 0; i < kids.size(); ++i)
    for (size_t j = i + 1; j < kids.size(); ++j) {
      if (frame(kids[i]) || frame(kids[j])) continue;
      // A pair counts when at least one of the two carries text. Two controls without any, such as
      // an edit and a list, may overlap unreported.
      auto labelled = [](HWND h) {
        std::string cls = ClassOf(h);
        return (cls == "static" || cls == "button") && GetWindowTextLength(h) > 0;
      };
      if (!labelled(kids[i]) && !labelled(kids[j])) continue;
      // Export shows either All or Current message in the one place.
      int a1 = GetDlgCtrlID(kids[i]), a2 = GetDlgCtrlID(kids[j]);
      // Both orders are tested because the order of the children in the dialog decides which of
      // the two comes first.
      if ((a1 == IDC_EX_ALL && a2 == IDC_EX_CURMSG) || (a1 == IDC_EX_CURMSG && a2 == IDC_EX_ALL)) continue;
      RECT a, b, x;
      GetWindowRect(kids[i], &a);
      GetWindowRect(kids[j], &b);
      // Rectangles that merely touch do not intersect: one ending at x 50 and another starting at
      // 50 pass. The first real overlap ends the search, so one call reports one pair.
      if (IntersectRect(&x, &a, &b)) {
        char ta[64] = {}, tb[64] = {};
        GetWindowText(kids[i], ta, sizeof ta);
        GetWindowText(kids[j], tb, sizeof tb);
        return "id " + std::to_string(GetDlgCtrlID(kids[i])) + " \"" + ta + "\" and id " +
               std::to_string(GetDlgCtrlID(kids[j])) + " \"" + tb + "\"";
      }
    }
  return "";
}

class DialogLayout : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The dialog manager fails to create a dialog whose template names an unregistered class, so
    // the custom classes have to exist before any template is opened.
    RegisterBigListClass(hInst);
    RegisterTabBarClass(hInst);
    // The dialog manager's own edit class, which only its dialogs know: a plain
    // window holds its place here.
    WNDCLASS wc{};
    wc.hInstance = hInst;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "bigedit";
    RegisterClass(&wc);
  }
};

TEST_F(DialogLayout, EveryTextFitsItsControlAndEveryControlItsDialog) {
  struct Template {
    UINT id;
    const char* name;
  };
  const Template templates[] = {
      {IDD_DEFAULTPURGE, "default purge"},
      {IDD_TOPICPURGE, "topic purge"},
      {IDD_CONFPURGE, "conference purge"},
      {IDD_PURGESETTINGS, "purge settings"},
      {IDD_PURGING, "purging"},
      {IDD_COMPACTING, "compacting"},
      {IDD_EVENTLOG, "event log"},
      {IDD_EVENTLOGOPTIONS, "event log options"},
      {IDD_REPAIROPTIONS, "repair options"},
      {IDD_TOPICSETTINGS, "topic settings"},
      {IDD_CONFSETTINGS, "conference settings"},
      {IDD_MAILSETTINGS, "mail settings"},
      {IDD_CONFPICKER, "conference picker"},
      {IDD_CONFLIST, "conference list"},
      {IDD_MW_GOTO, "goto"},
      {IDD_FINDCRITERIA, "find"},
      {IDD_FINDNEXT, "find next"},
      {IDD_EXPORT, "export"},
      {IDD_MAILMESSAGE, "mail message"},
      {IDD_FINDTEXT, "find text"},
      {IDD_LISTS, "lists"},
      {IDD_JOINCONF, "join conference"},
      {IDD_JOINNEWS, "join newsgroup"},
      {IDD_LOCALTOPIC, "local topic"},
      {IDD_HELPCONTENTS, "help contents"},
      {IDD_VABHELP, "vab help"},
      {IDD_PARTICIPANTS, "participants"},
      {IDD_ADDPARTICIPANTS, "add participants"},
      {IDD_ADDMODERATORS, "add moderators"},
      {IDD_FILELIST, "file list"},
      {IDD_DOWNLOADFILE, "download file"},
      {IDD_RESUME, "resume"},
      {IDD_RESUMELIST, "resume list"},
      {IDD_GETRESUME, "get resume"},
      {IDD_BUILDINDEX, "build index"},
      {IDD_INDEXWND, "index window"},
      {IDD_INDEXSEARCH, "index search"},
  };
  for (const Template& t : templates) {
    SCOPED_TRACE(t.name);
    HWND hDlg = CreateDialogParam(hInst, MAKEINTRESOURCE(t.id), hwndFrame, PlainDlgProc, 0);
    EXPECT_NE(hDlg, 0);
    // A template that cannot be created is recorded as a failure and passed over, so the remaining
    // ones are still measured.
    if (!hDlg) continue;
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      // Hidden controls are measured here too, since their text has to fit once they are shown.
      // The overlap and edge checks look at visible ones only.
      std::string why = Misfit(c);
      EXPECT_EQ(why, "") << "control " << GetDlgCtrlID(c);
    }
    // The loop runs at most once, because clearing the string ends it. It only gives the result a
    // scope and a test in one line.
    for (std::string o = Overlap(hDlg); !o.empty(); o.clear()) ADD_FAILURE() << "overlap: " << o;
    RECT client;
    GetClientRect(hDlg, &client);
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (!(GetWindowLong(c, GWL_STYLE) & WS_VISIBLE)) continue;
      RECT r;
      GetWindowRect(c, &r);
      // The rectangle is converted as two points from the screen to the dialog's client area, the
      // same origin as the client rectangle it is compared with.
      MapWindowPoints(0, hDlg, reinterpret_cast<POINT*>(&r), 2);
      // Right and bottom lie one past the last pixel, so a control that ends exactly at the client
      // edge still fits.
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
          << "control " << GetDlgCtrlID(c) << " at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom
          << " passes the dialog's " << client.right << "x" << client.bottom;
    }
    DestroyWindow(hDlg);
    // Messages left over by the destroyed dialog are handled before the next one opens.
    testkit::Pump();
  }
}

}  // namespace
