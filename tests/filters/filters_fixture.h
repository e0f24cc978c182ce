// A headless session over a fresh message base, the current directory C:\ and the
// three filters beside the program (the test binary), the readers' folders laid out
// on C:, and helpers that run an import through the Import dialog and read back what
// it stored.
#pragma once

#include <gtest/gtest.h>

#include <tivor.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "msgbase/dates.h"
#include "platform/testkit/user_kit.h"
#include "res/import.h"
#include "session/importdlg.h"
#include "shell/controls/controls.h"
#include "tests/support/msgbase_fixture.h"

extern char szStandInNickname[41];
extern char szStandInFolder[144];
// What the planted test filter reported: the file of each load, "Import" per import.
extern std::vector<std::string> aTestFilterReports;

// One stored message as the tests compare it.
struct Got {
  std::string conf, topic;
  DWORD number, origNumber, commentTo;
  std::string author, title;
  WORD wDate, wTime, wAttr;
  std::string text;
};

class FilterTest : public BaseTest {
 protected:
  FilterTest() : BaseTest("tivor_flt_") {}

  void SetUp() override {
    BaseTest::SetUp();
    strcpy(szStandInNickname, "me");
    szStandInFolder[0] = 0;
    aTestFilterReports.clear();
    _chdir("C:\\");
    session = std::make_unique<testkit::UserSession>();
    hInst = GetModuleHandle("TIVOR");
    ASSERT_NE(hInst, 0);
    WNDCLASS wc{};
    wc.hInstance = hInst;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "tvx_frame";
    ASSERT_NE(RegisterClass(&wc), 0);
    ASSERT_TRUE(RegisterGaugeClass(hInst));
    ASSERT_TRUE(RegisterHtextClass(hInst));
    hwndFrame =
        CreateWindow("tvx_frame", "Tivor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 460, 0, 0, hInst, nullptr);
    ASSERT_NE(hwndFrame, 0);
    ASSERT_TRUE(LoadDatabase());
  }

  void ResetArea() override {
    hwndFrame = 0;
    session.reset();
    BaseTest::ResetArea();
  }

  // The hand-written folders, copied to C:\<to>.
  void Lay(const std::string& from, const std::string& to) {
    std::filesystem::create_directories(base_ + "/c/" + to);
    std::filesystem::copy(std::string(TIVOR_FILTER_FIXTURES) + "/" + from, base_ + "/c/" + to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }

  // The rows of dialog 6345 as it showed them.
  std::vector<std::string> rows;
  // Steps the test adds for the boxes the import may ask (after the two dialogs).
  std::vector<std::pair<int, std::function<int()>>> later;

  // File > Import: picks the row that starts with `description`, then in the filter's
  // dialog types `folder` (empty: keeps the default), sets the mark-read box (-1:
  // leaves it) and Starts.
  void Import(const std::string& description, const std::string& folder, int markRead = 0) {
    rows.clear();
    testkit::ModalScript script;
    script.Then(MSGF_DIALOGBOX, [&] {
      HWND d = GetActiveWindow();
      HWND list = GetDlgItem(d, IDC_IMP_LIST);
      int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) {
        char row[200] = {};
        SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(row));
        rows.push_back(row);
        if (std::string(row).rfind(description, 0) == 0) SendMessage(list, LB_SETCURSEL, WPARAM(i), 0);
      }
      SendMessage(d, WM_COMMAND, IDOK, 0);
      return 0;
    });
    script.Then(MSGF_DIALOGBOX, [&] {
      HWND d = GetActiveWindow();
      defaultFolder = Text(GetDlgItem(d, IDC_IMP_FOLDER));
      markBox = GetDlgItem(d, IDC_IMP_MARKREAD) != 0;
      if (!folder.empty()) SetDlgItemText(d, IDC_IMP_FOLDER, folder.c_str());
      if (markBox && markRead >= 0) CheckDlgButton(d, IDC_IMP_MARKREAD, UINT(markRead));
      SendMessage(d, WM_COMMAND, IDOK, 0);
      return 0;
    });
    for (auto& s : later) script.Then(s.first, s.second);
    EXPECT_EQ(RunImport(hwndFrame), 1);
    asked = script.Asked();
    EXPECT_TRUE(script.Done()) << "a scripted step was not reached";
  }
  std::string defaultFolder;
  bool markBox = false;
  std::vector<std::string> asked;

  static std::string Text(HWND h) {
    char buf[256] = {};
    GetWindowText(h, buf, sizeof buf);
    return buf;
  }

  // Every stored message, conference by conference, topic by topic, in number order.
  static std::vector<Got> All() {
    std::vector<Got> out;
    for (HCONF c = lpFirstConf; c; c = c->lpNext)
      for (HTOPIC t = c->lpFirstTopic; t; t = t->lpNext) {
        if (!LoadTopicMsgs(t, FALSE)) continue;
        for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum) {
          Got g{c->rec.szName,
                t->rec.szName,
                m->rec.dwNumber,
                m->rec.dwOrigNumber,
                m->rec.dwCommentTo,
                m->rec.szAuthor,
                m->rec.szTitle,
                m->rec.wDate,
                m->rec.wTime,
                m->rec.wAttr,
                {}};
          LPSTR text = GETMSGTEXT(m);
          if (text) {
            g.text.assign(text, GETMSGTEXTLENGTH(m));
            FREEMSGTEXTBUFFER(text);
          }
          out.push_back(g);
        }
      }
    return out;
  }

 public:
  static const Got* Find(const std::vector<Got>& all, const std::string& author) {
    for (const Got& g : all)
      if (g.author == author) return &g;
    return nullptr;
  }
  static WORD Date(int y, int m, int d) {
    DATEREC r{WORD(y), WORD(m), WORD(d), 0};
    return PackDate(&r);
  }
  static WORD Time(int h, int m) {
    TIMEREC r{WORD(h), WORD(m), 0, 0};
    return PackTime(&r);
  }

 protected:
  std::unique_ptr<testkit::UserSession> session;
  HINSTANCE hInst = 0;
  HWND hwndFrame = 0;
};
