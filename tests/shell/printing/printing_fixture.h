// A message base on a fresh C: drive whose WIN.INI names the PDF printer, a frame
// with an MDI client, and helpers to run a job and read the PDF back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/print/printer.h"
#include "platform/testkit/user_kit.h"
#include "shell/fonts.h"
#include "shell/print.h"
#include "shell/shell.h"
#include "tests/msgbase/base/base_fixture.h"

// Gives each test a drive, a printer and a window frame of its own, and takes them down again in
// ResetArea. A test either fills a PRINTJOB with NewJob and runs the job functions, or lets a
// scripted dialog do so; LastJob then finds the finished job and Pages turns its PDF into lines.
// Much of the state is global, in the shell and the platform layer, so what SetUp changes has to
// be put back.
class PrintingTest : public BaseTest {
 protected:
  PrintingTest() : BaseTest("tivor_print_") {}

  void SetUp() override {
    BaseTest::SetUp();
    WriteWinIni(true);
    // The variable is set before Reload, so that the new configuration can pick it up.
    setenv("TIVOR_PRINTER_FOLDER", (base_ + "/out").c_str(), 1);
    platform::config::Reload();
    platform::print::ClearJobs();
    snprintf(szIniFile, sizeof szIniFile, "%s", "C:\\TIVOR.INI");
    session_ = std::make_unique<testkit::UserSession>();
    hInst = GetModuleHandle("TIVOR");
    ASSERT_NE(hInst, 0);
    WNDCLASS wc{};
    wc.hInstance = hInst;
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "tvp_frame";
    RegisterClass(&wc);
    wc.lpfnWndProc = ChildProc;
    wc.lpszClassName = "tvp_child";
    RegisterClass(&wc);
    // FrameProc reads hwndMDIClient for each message. It is still 0 while the frame is being
    // created, because the client needs the frame as its parent.
    hwndFrame = CreateWindow("tvp_frame", "Tivor", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 640, 460,
                             0, 0, hInst, nullptr);
    // There is no window menu, and the MDI children get IDs from 0xFF00 upward.
    CLIENTCREATESTRUCT ccs{0, 0xFF00};
    hwndMDIClient = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 600, 400,
                                 hwndFrame, HMENU(1), hInst, &ccs);
    ASSERT_NE(hwndMDIClient, 0);
    // A printer kept by an earlier test is dropped before the settings are read.
    ForgetPrinter();
    LoadPrinterSettings();
    // A fixed-pitch font makes line widths countable.
    nPrintFontType = 2;
    UseFixedFont(10);
  }

  // Undoes SetUp and any errors a test injected. The window handles are cleared and the session
  // ended before the base class cleans up, so nothing keeps pointing at windows of a finished
  // session.
  void ResetArea() override {
    ForgetPrinter();
    platform::print::InjectEndPageError(0, 0);
    platform::print::InjectStartDocError(0);
    platform::print::ClearJobs();
    hwndActiveChild = 0;
    hwndFrame = hwndMDIClient = 0;
    session_.reset();
    unsetenv("TIVOR_PRINTER_FOLDER");
    snprintf(szIniFile, sizeof szIniFile, "%s", "TIVOR.INI");
    BaseTest::ResetArea();
  }

  // With false, the file has neither a default device nor a device list, which stands for a
  // machine without printers.
  void WriteWinIni(bool withPrinter) {
    std::filesystem::create_directories(base_ + "/c/WINDOWS");
    std::ofstream f(base_ + "/c/WINDOWS/WIN.INI", std::ios::trunc);
    if (withPrinter)
      f << "[windows]\r\ndevice=PDF Printer,PDF,FILE:\r\n[devices]\r\nPDF Printer=PDF,FILE:\r\n";
    else
      f << "[windows]\r\n";
    f.close();
    platform::dos::ResetForTests();
  }

  static void UseFixedFont(int nPoints) {
    HDC hdc = GetDC(0);
    // Clears the whole structure first, so that no weight, slant or character set of an earlier
    // font remains.
    lfPrinter = LOGFONT{};
    lfPrinter.lfHeight = -MulDiv(nPoints, GetDeviceCaps(hdc, LOGPIXELSY), 72);
    ReleaseDC(0, hdc);
    lfPrinter.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    strcpy(lfPrinter.lfFaceName, "Courier New");
  }

  // A frame with an MDI client must hand its messages to DefFrameProc together with the client's
  // handle.
  static LRESULT CALLBACK FrameProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefFrameProc(h, hwndMDIClient, m, w, l);
  }
  static LRESULT CALLBACK ChildProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefMDIChildProc(h, m, w, l); }

  HWND NewChild(const char* title) {
    MDICREATESTRUCT mcs{"tvp_child", title, hInst, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, 0, 0};
    // The child is created by asking the MDI client, which returns the new window's handle.
    HWND h = HWND(SendMessage(hwndMDIClient, WM_MDICREATE, 0, LPARAM(&mcs)));
    testkit::Pump();
    return h;
  }

  // A job on the kept printer as the Print dialog leaves it.
  void NewJob(PRINTJOB& job, const char* title, DWORD flags = 0, UINT copies = 1) {
    job = PRINTJOB{};
    job.pd.lStructSize = sizeof job.pd;
    job.pd.hDC = CreatePrinterDC();
    // ASSERT leaves only this function; after a failure the title and lpCurrentJob are not set.
    ASSERT_NE(job.pd.hDC, 0);
    // The job gets the kept handle itself, not a copy of the block.
    job.pd.hDevNames = hDevNamesKept;
    job.pd.Flags = flags;
    job.pd.nCopies = copies;
    lstrcpyn(job.szTitle, title, sizeof job.szTitle);
    // Points at the caller's own object, which must stay alive for as long as the job is in use.
    lpCurrentJob = &job;
  }

  // The width of one character of the print font, in printer dots.
  static int CharWidth(PRINTJOB& job) {
    int w = 0;
    // First and last character are the same, so exactly one width is written. In a fixed-pitch
    // font it holds for every character.
    GetCharWidth(job.pd.hDC, 'x', 'x', &w);
    return w;
  }

  // Collects standard output only. If the command cannot be started the result is empty, which
  // Pages then turns into no pages.
  static std::string Run(const std::string& command) {
    std::string out;
    FILE* f = popen(command.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    return out;
  }
  // Without a job this returns an empty record instead of failing. The reference otherwise points
  // into the job list, so it should not be used after ClearJobs.
  static const platform::print::Printed& LastJob() {
    static platform::print::Printed none;
    const auto& jobs = platform::print::Jobs();
    return jobs.empty() ? none : jobs.back();
  }
  // The PDF's text, pages split at form feeds, lines trimmed of trailing blanks.
  static std::vector<std::vector<std::string>> Pages(const std::string& path, bool layout = false) {
    // Raw mode keeps the order in which the text was drawn, while layout mode keeps its position
    // on the page.
    std::string text = Run(std::string("pdftotext ") + (layout ? "-layout " : "-raw ") + "'" + path + "' -");
    // Starts with one page, because flush adds to the last page and needs one to be there.
    std::vector<std::vector<std::string>> pages(1);
    std::string line;
    auto flush = [&] {
      while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
      pages.back().push_back(line);
      line.clear();
    };
    for (char c : text) {
      // A form feed closes the current page and opens another, so one at the very end leaves an
      // empty page, which is removed below: "a\n\fb\n\f" gives the pages {a} and {b}.
      if (c == '\f') {
        if (!line.empty()) flush();
        pages.emplace_back();
      } else if (c == '\n') {
        flush();
      } else {
        line += c;
      }
    }
    if (!line.empty()) flush();
    while (!pages.empty() && pages.back().empty()) pages.pop_back();
    // Empty pages at the end are already gone at this point, so a page that held only blank lines
    // stays in the list as an empty one and still counts.
    for (auto& p : pages)
      while (!p.empty() && p.back().empty()) p.pop_back();
    return pages;
  }
  // Every box text, in order.
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> v;
    for (auto& b : boxes) v.push_back(b.first);
    return v;
  }

  // Owned here but ended by ResetArea, so that it is gone before the base class takes its own
  // state down.
  std::unique_ptr<testkit::UserSession> session_;
};
