// The program's own message box.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"

namespace tvdmtest {
namespace {

// Brings up TVDMMSGBOX boxes and checks them from inside their own modal loop. RunBox queues two
// steps before the call: the first has Inspect copy the live box into a Shown and then presses
// Esc, the second clicks a button if the box is still there. The tests compare that copy
// afterwards, because the call returns only when the box has ended. The hook, system box and
// caption tests queue their own steps, and the hook test gathers its messages in g_hooked, which
// it empties first.
struct Button {
  int id;
  std::string text;
  bool isDefault;
  RECT rc;  // client coordinates of the box
};

// A copy that outlives the box. rcBox is in screen coordinates, the other rectangles in client
// coordinates; rcText and rcIcon stay all zero if the box has no such item, and defId stays 0 if
// it has no default button.
struct Shown {
  HWND box = 0;
  std::vector<Button> buttons;
  bool hasClose = false;
  RECT rcBox{}, rcClient{}, rcText{}, rcIcon{};
  int defId = 0;
  bool hasIcon = false;
  int iconColours = 0;  // distinct colours painted in the icon control
};

// WindowRect gives screen coordinates, so both corners are converted to make item positions
// independent of where the box stands.
RECT ClientRectIn(HWND box, HWND h) {
  RECT rc = WindowRect(h);
  POINT a{rc.left, rc.top}, b{rc.right, rc.bottom};
  ScreenToClient(box, &a);
  ScreenToClient(box, &b);
  return {a.x, a.y, b.x, b.y};
}

// Takes whatever window is active, so it must run in a modal step while the box is up. The
// children are walked in Z-order, and the tests rely on this giving the buttons from left to
// right.
Shown Inspect() {
  Shown s;
  s.box = GetActiveWindow();
  for (HWND h = GetWindow(s.box, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    char cls[16];
    GetClassName(h, cls, sizeof(cls));
    if (strcasecmp(cls, "button") != 0) continue;
    char sz[32];
    GetWindowText(h, sz, sizeof(sz));
    s.buttons.push_back({GetDlgCtrlID(h), sz, false, ClientRectIn(s.box, h)});
  }
  // GetMenuState returns -1 only for an item that is not in the menu, so a greyed Close item would
  // still count as present.
  s.hasClose = GetMenuState(GetSystemMenu(s.box, FALSE), SC_CLOSE, MF_BYCOMMAND) != UINT(-1);
  // The low word is an id only when the high word is DC_HASDEFID; otherwise the box has no default
  // and defId becomes 0.
  LRESULT def = SendMessage(s.box, DM_GETDEFID, 0, 0);
  s.defId = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : 0;
  for (Button& b : s.buttons) b.isDefault = b.id == s.defId;
  s.rcBox = WindowRect(s.box);
  GetClientRect(s.box, &s.rcClient);
  if (HWND t = GetDlgItem(s.box, IDTVMBTEXT)) s.rcText = ClientRectIn(s.box, t);
  if (HWND i = GetDlgItem(s.box, IDTVMBICON)) {
    s.hasIcon = true;
    s.rcIcon = ClientRectIn(s.box, i);
    // Forces any pending paint now; without it the pixels below could be read before the icon is
    // drawn.
    UpdateWindow(i);
    HDC hdc = GetDC(i);
    std::set<COLORREF> seen;
    // Every second pixel each way is enough to tell a drawing from a flat background: a 32 by 32
    // icon would give 256 samples.
    for (int y = 0; y < s.rcIcon.bottom - s.rcIcon.top; y += 2)
      for (int x = 0; x < s.rcIcon.right - s.rcIcon.left; x += 2) seen.insert(GetPixel(hdc, x, y));
    ReleaseDC(i, hdc);
    s.iconColours = int(seen.size());
  }
  return s;
}

// Shows the box, inspects it, presses Esc, then ends it with its first button if
// Esc did not.
struct BoxRun {
  Shown shown;
  bool escClosed = false;
  int result = -1;
};
// Both steps must be queued before TVDMMSGBOX, which blocks until the box ends. They write to run
// by reference, so it has to live across the whole call.
BoxRun RunBox(HWND owner, const char* text, UINT type, UINT flags, TVDMMSGBOXHOOK hook = nullptr) {
  BoxRun run;
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [&] {
    // Inspect comes before the key, since Esc may destroy the box it reads.
    run.shown = Inspect();
    testkit::Key(VK_ESCAPE);
    return 0;
  });
  script.Then(MSGF_DIALOGBOX, [&] {
    if (!run.shown.buttons.empty()) {
      HWND b = GetDlgItem(run.shown.box, run.shown.buttons[0].id);
      SendMessage(run.shown.box, WM_COMMAND, WPARAM(run.shown.buttons[0].id), MAKELONG(b, BN_CLICKED));
    }
    return 0;
  });
  run.result = TVDMMSGBOX(owner, text, "Tivor", type, flags, hook);
  // IDCANCEL alone does not prove that Esc worked; the second step must also be left over. With
  // MB_OKCANCEL Esc returns 2 and leaves it unused, giving true. With MB_OK the second step has to
  // click button 1, giving false.
  run.escClosed = run.result == IDCANCEL && !script.Done();
  return run;
}

class TvdmMsgBox : public TvdmTest {};

TEST_F(TvdmMsgBox, ButtonsDefaultEscapeAndCloseFollowTypeAndFlags) {
  struct Case {
    UINT type, flags;
    std::vector<int> ids;
    std::vector<std::string> texts;
    int defaultId;
    bool cancels;  // Esc and the Close item end it
  };
  // Help counts as a button for the default, so MB_DEFBUTTON3 on Yes and No with Help picks 300.
  // Type 0x000B names no known set and falls back to OK alone. The last row is a system-modal
  // error that stays in the program's own box because a flag is given.
  const Case cases[] = {
      {MB_OK, 0, {1}, {"OK"}, 1, false},
      {MB_OKCANCEL | MB_DEFBUTTON2, 0, {1, 2}, {"OK", "Cancel"}, 2, true},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, 0, {3, 4, 5}, {"&Abort", "&Retry", "&Ignore"}, 5, false},
      {MB_YESNOCANCEL, 0, {6, 7, 2}, {"&Yes", "&No", "Cancel"}, 6, true},
      {MB_YESNO | MB_DEFBUTTON2, 0, {6, 7}, {"&Yes", "&No"}, 7, false},
      {MB_RETRYCANCEL | MB_ICONEXCLAMATION, 0, {4, 2}, {"&Retry", "Cancel"}, 4, true},
      {TVMB_YESNOALL, 0, {6, 7, 8}, {"&Yes", "&No", "&All"}, 6, false},
      {TVMB_YESNOALLCANCEL, TVMB_DEFBUTTON4, {6, 7, 8, 2}, {"&Yes", "&No", "&All", "Cancel"}, 2, true},
      {MB_OK, TVMB_HELP, {1, 300}, {"OK", "&Help"}, 1, false},
      {MB_YESNO | MB_DEFBUTTON3, TVMB_HELP, {6, 7, 300}, {"&Yes", "&No", "&Help"}, 300, false},
      {0x000B, 0, {1}, {"OK"}, 1, false},
      {MB_ICONHAND | MB_SYSTEMMODAL | MB_OKCANCEL, TVMB_HELP, {1, 2, 300}, {"OK", "Cancel", "&Help"}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type 0x" << std::hex << c.type << " flags 0x" << c.flags);
    BoxRun run = RunBox(frame, "Do it?", c.type, c.flags);
    const Shown& s = run.shown;
    // Must be fatal, as the loop below indexes the buttons by the expected count.
    ASSERT_EQ(s.buttons.size(), c.ids.size());
    for (size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(s.buttons[i].id, c.ids[i]);
      EXPECT_EQ(s.buttons[i].text, c.texts[i]);
      EXPECT_EQ(s.buttons[i].isDefault, c.ids[i] == c.defaultId) << c.texts[i];
      if (i) {
        EXPECT_NEAR(s.buttons[i].rc.left - s.buttons[i - 1].rc.left, 83, 2) << "83 pixels apart";
        EXPECT_EQ(s.buttons[i].rc.top, s.buttons[0].rc.top);
      }
    }
    const RECT& rcClient = s.rcClient;
    int rowMid = (s.buttons.front().rc.left + s.buttons.back().rc.right) / 2;
    EXPECT_NEAR(rowMid, rcClient.right / 2, 3) << "the row is centred";
    // Esc and the Close item go together with a Cancel button. Without one, the box ends by the
    // second step, so the result is the first id.
    EXPECT_EQ(s.hasClose, c.cancels);
    EXPECT_EQ(run.escClosed, c.cancels);
    EXPECT_EQ(run.result, c.cancels ? IDCANCEL : c.ids[0]);
  }
}

TEST_F(TvdmMsgBox, LongTextWrapsAtHalfTheScreenAndShortTextKeepsTheMinimum) {
  std::string longText;
  // Sixty times eight characters make 480, too many for one line at the width allowed.
  for (int i = 0; i < 60; ++i) longText += "message ";
  int cx = GetSystemMetrics(SM_CXSCREEN);
  BoxRun big = RunBox(frame, longText.c_str(), MB_OK, 0);
  int textW = big.shown.rcText.right - big.shown.rcText.left;
  // The upper bound leaves 24 pixels of slack over half the screen; the lower one shows that the
  // text uses the width rather than wrapping early.
  EXPECT_LE(textW, cx / 2 + 24);
  EXPECT_GT(textW, cx / 4);
  EXPECT_GT(big.shown.rcText.bottom - big.shown.rcText.top, 40) << "several lines";
  EXPECT_GE(big.shown.buttons[0].rc.top, big.shown.rcText.bottom) << "the buttons are below the text";

  BoxRun small = RunBox(frame, "Hi", MB_OK, 0);
  EXPECT_GE(small.shown.buttons[0].rc.top, 68) << "at least 70 pixels above the buttons";
  EXPECT_LT(small.shown.rcBox.right - small.shown.rcBox.left, big.shown.rcBox.right - big.shown.rcBox.left);
  // The box goes by the screen, not the frame: half across, a third down.
  const RECT& rb = small.shown.rcBox;
  // On a screen 640 wide, a box 200 wide should start at (640 - 200) / 2 = 220. Downwards a third
  // of the spare height is used: 480 high with a box of 120 gives 120.
  EXPECT_NEAR(rb.left, (cx - (rb.right - rb.left)) / 2, 1);
  EXPECT_NEAR(rb.top, (GetSystemMetrics(SM_CYSCREEN) - (rb.bottom - rb.top)) / 3, 1);
}

TEST_F(TvdmMsgBox, TheTextItemHoldsTheWholeText) {
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "word" + std::to_string(i) + " ";
  for (const char* text : {"Cannot connect to TELNET. Check your port settings", "Save changes to message ?",
                           "Incorrect number. Valid range is 1 to 999.", longText.c_str()}) {
    // An icon takes room beside the text and so may change where it wraps; both layouts are
    // measured.
    for (UINT icon : {UINT(0), UINT(MB_ICONEXCLAMATION)}) {
      BoxRun run = RunBox(frame, text, MB_OK | icon, 0);
      const RECT& r = run.shown.rcText;
      // What the item's own font needs for the text, wrapped in the item's width.
      RECT need = {0, 0, r.right - r.left, 0};
      HDC hdc = GetDC(0);
      HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
      // DT_CALCRECT draws nothing and only sets need.bottom to the wrapped height. DT_NOPREFIX
      // keeps an ampersand from being taken as an underline mark, which would change the width.
      DrawText(hdc, text, -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      // The old font goes back before the DC is released.
      SelectObject(hdc, old);
      ReleaseDC(0, hdc);
      EXPECT_LE(need.bottom, r.bottom - r.top) << text << " (icon " << icon << "): lines are cut off";
    }
  }
}

TEST_F(TvdmMsgBox, IconSitsLeftOfTheTextAndIsDrawnByIconProc) {
  BoxRun run = RunBox(frame, "Sure?", MB_YESNO | MB_ICONQUESTION, 0);
  ASSERT_TRUE(run.shown.hasIcon);
  EXPECT_GT(run.shown.iconColours, 1) << "the icon is drawn";
  EXPECT_EQ(run.shown.rcIcon.right - run.shown.rcIcon.left, GetSystemMetrics(SM_CXICON));
  EXPECT_NEAR(run.shown.rcText.left - run.shown.rcIcon.right, 18, 3) << "18 pixels right of the icon";
  // The same box without icon bits must have no icon item at all, not just an empty one.
  BoxRun plain = RunBox(frame, "Sure?", MB_YESNO, 0);
  EXPECT_FALSE(plain.shown.hasIcon);
}

// A global, because the hook is a plain callback with no context argument. Commands are stored
// with 0x10000 added, so IDOK becomes 0x10001 and cannot be mistaken for a message number.
std::vector<unsigned> g_hooked;
// Returning 1 for Help keeps the command from the box, which therefore stays open. IDOK gets 0 and
// goes on to the box, which ends.
LRESULT CALLBACK HelpHook(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG || msg == WM_COMMAND) g_hooked.push_back(msg == WM_COMMAND ? 0x10000u | wp : msg);
  if (msg == WM_COMMAND && wp == IDTVMBHELP) return 1;
  return msg == WM_INITDIALOG;  // non-zero here must not stop the box's own set-up
}

TEST_F(TvdmMsgBox, HookSeesEveryMessageFirstAndHelpLeavesTheBoxOpen) {
  g_hooked.clear();
  Shown s;
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [&] {
    s = Inspect();
    // Posted, not sent: the step returns first, the box handles Help in its own loop and then
    // waits again, which brings on the second step.
    PostMessage(s.box, WM_COMMAND, IDTVMBHELP, 0);
    return 0;
  });
  script.Then(MSGF_DIALOGBOX, [&] {
    EXPECT_TRUE(IsWindow(s.box)) << "Help does not end the box";
    SendMessage(s.box, WM_COMMAND, IDOK, 0);
    return 0;
  });
  EXPECT_EQ(TVDMMSGBOX(frame, "Text", nullptr, MB_OK, TVMB_HELP, HelpHook), IDOK);
  EXPECT_TRUE(script.Done());
  // Guards the three indexed reads below; later messages are allowed.
  ASSERT_GE(g_hooked.size(), 3u);
  EXPECT_EQ(g_hooked[0], unsigned(WM_INITDIALOG));
  EXPECT_EQ(g_hooked[1], 0x10000u | IDTVMBHELP);
  EXPECT_EQ(g_hooked[2], 0x10000u | IDOK);
  EXPECT_FALSE(s.hasClose);
}

TEST_F(TvdmMsgBox, SystemModalErrorWithoutFlagsGoesToTheSystemBox) {
  testkit::ModalScript script;
  // The step waits for a system message box, not a dialog, and its return value is the answer, so
  // IDRETRY must come back through TVDMMSGBOX.
  script.Then(MSGF_MESSAGEBOX, [] { return IDRETRY; });
  EXPECT_EQ(TVDMMSGBOX(frame, "Disk gone", "Tivor", MB_ICONHAND | MB_SYSTEMMODAL | MB_RETRYCANCEL, 0, nullptr),
            IDRETRY);
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_NE(script.Asked()[0].find("Disk gone"), std::string::npos);
}

TEST_F(TvdmMsgBox, CaptionDefaultsToError) {
  std::string caption;
  testkit::ModalScript script;
  script.Then(MSGF_DIALOGBOX, [&] {
    char sz[32] = "";
    GetWindowText(GetActiveWindow(), sz, sizeof(sz));
    // The caption is copied before IDOK is sent, because that ends the box.
    caption = sz;
    SendMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0);
    return 0;
  });
  EXPECT_EQ(TVDMMSGBOX(0, "No owner", nullptr, MB_OK, 0, nullptr), IDOK);
  EXPECT_EQ(caption, "Error");
}

}  // namespace
}  // namespace tvdmtest
