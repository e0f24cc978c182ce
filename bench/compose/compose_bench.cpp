// A compose window in a headless TIVOR holding a 60 KB text: the time of one key
// typed at its end (and taken back), and the time of Save queuing it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "msgbase/objrec.h"
#include "msgbase/outbasket.h"
#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/testkit/user_kit.h"
#include "res/compose.h"
#include "shell/shell.h"
#include "views/compose.h"

// Runs the shell headless on a throwaway drive C and times keys and the save command in compose
// windows filled by OpenWithText. main sets the environment before the reloads, then starts the
// session, binds TVDM.DLL and starts the shell, and makes the topic the windows are addressed to
// before any benchmark runs. Each benchmark clears up after itself, by destroying its window or
// emptying the out basket.
MODULE_EXPORTS_BEGIN(aComposeBenchExports)
MODULE_EXPORT(70, "DEFTIVORMDIDLGPROC", DEFTIVORMDIDLGPROC)
MODULE_EXPORTS_END
MODULE_PROGRAM("TIVOR", aComposeBenchExports, MODULE_NO_IMPORTS)

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

namespace fs = std::filesystem;

// About 60 KB of lines of 70 characters.
std::string SixtyK() {
  // A line is 68 letters plus CR LF, so size / 70 is the line number and picks its letter. The
  // loop stops at 878 lines, 61,460 bytes, the first multiple of 70 past 61,440.
  std::string s;
  while (s.size() < 60 * 1024) s += std::string(68, 'a' + char(s.size() / 70 % 26)) + "\r\n";
  return s;
}

HWND OpenWithText(const std::string& text) {
  SAYOBJ r;
  BuildSayObject(&r, "chat", "apples", "Long");
  OpenSayWindow(0, &r, 0);
  HWND w = 0;
  // Walks the MDI children from the top of the Z order and takes the first of the compose class; w
  // stays 0 if there is none.
  for (HWND h = GetWindow(hwndMDIClient, GW_CHILD); h && !w; h = GetWindow(h, GW_HWNDNEXT)) {
    char cls[32] = "";
    GetClassName(h, cls, sizeof cls);
    if (!lstrcmpi(cls, "tvx_saywnd")) w = h;
  }
  HWND e = GetDlgItem(w, IDC_CW_EDITOR);
  SetWindowText(e, text.c_str());
  SendMessage(e, EM_SETMODIFY, TRUE, 0);
  SetFocus(e);
  // Both ends lie beyond the 61,460 characters, so the caret lands at the end with nothing
  // selected.
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0xFFFF, 0xFFFF));
  testkit::Pump();
  return w;
}

void BM_KeyIn60K(benchmark::State& state) {
  HWND w = OpenWithText(SixtyK());
  for (auto _ : state) {
    testkit::TypeText("a");
    testkit::Pump();
    // Taking the letter back keeps the text the same length for every iteration.
    testkit::Key(VK_BACK);
    testkit::Pump();
  }
  state.SetItemsProcessed(2 * state.iterations());  // keys
  state.counters["text_bytes"] = double(GetWindowTextLength(GetDlgItem(w, IDC_CW_EDITOR)));
  SendMessage(hwndMDIClient, WM_MDIDESTROY, WPARAM(w), 0);
}
BENCHMARK(BM_KeyIn60K)->Unit(benchmark::kMicrosecond);

void BM_SaveQueued60K(benchmark::State& state) {
  const std::string text = SixtyK();
  for (auto _ : state) {
    state.PauseTiming();
    HWND w = OpenWithText(text);
    state.ResumeTiming();
    SendMessage(w, WM_COMMAND, IDOK, 0);
    state.PauseTiming();
    // SendMessage returns after the command is handled, so a window still alive means it was not
    // saved. The basket is then emptied untimed, asking for the first object again after each
    // removal.
    if (IsWindow(w)) state.SkipWithError("the save did not go through");
    while (HOBJECT h = GETOUTBASKETOBJECT(nullptr)) REMOVEOBJECT(h);
    state.ResumeTiming();
  }
  state.counters["text_bytes"] = double(text.size());
}
BENCHMARK(BM_SaveQueued60K)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  std::string root = fs::temp_directory_path().string() + "/tivor_compose_bench_" + std::to_string(getpid());
  fs::create_directories(root + "/c/TIVOR");
  setenv("TIVOR_CONFIG", (root + "/platform.ini").c_str(), 1);
  setenv("TIVOR_DRIVE_C", (root + "/c").c_str(), 1);
  // Unlike the two above, this keeps a value already set by the caller.
  setenv("TIVOR_SCREEN", "headless", 0);
  platform::config::Reload();
  platform::dos::ResetForTests();
  {
    // The inner block ends the session before its directory is removed.
    testkit::UserSession session;
    HINSTANCE hTvdm = LoadLibrary((std::string(TIVOR_BENCH_BINARY_DIR) + "/bin/TVDM.DLL").c_str());
    // Handles below 32 are LoadLibrary error codes.
    if (hTvdm < HINSTANCE(32) || !BindTvdm(hTvdm)) return 1;
    _chdir("C:\\TIVOR");
    lpfnMessageBoxAnswer = [](LPCSTR, UINT, int) { return IDOK; };
    hInst = GetModuleHandle("TIVOR");
    if (!ShellStart(hInst, "joe secret", SW_SHOWNORMAL)) return 1;
    testkit::Pump();
    CREATETOPIC(CREATECONFERENCE("chat"), "apples");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SendMessage(hwndFrame, WM_CLOSE, 0, 0);
    testkit::Pump();
    FreeLibrary(hTvdm);
  }
  fs::remove_all(root);
  return 0;
}
