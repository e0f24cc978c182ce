// Running a program and waiting for it: its exit code, the failures, a quit while
// waiting, a second call, that the wait sleeps, and the external mode of the run.
#include <sys/resource.h>

#include "connect_fixture.h"
#include "session/runwait.h"

namespace connecttest {
namespace {

class RunWait : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    ASSERT_TRUE(StartTivor());
  }
  static double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
};

TEST_F(RunWait, ExitCodesAndStartFailures) {
  EXPECT_EQ(RunProgramAndWait("sh -c \"exit 3\"", SW_SHOW, hInst), 3);
  EXPECT_EQ(RunProgramAndWait("true", SW_SHOW, hInst), 0);
  EXPECT_EQ(RunProgramAndWait("C:\\NOSUCH\\PROGRAM.EXE", SW_SHOW, hInst), -32 - 3);
  EXPECT_EQ(RunProgramAndWait("no_such_program_anywhere", SW_SHOW, hInst), -32 - 2);
  // No hidden window stays behind.
  EXPECT_EQ(FindWindow("WinExecWaitClass", nullptr), HWND(0));
}

TEST_F(RunWait, TheWaitSleepsUntilTheProgramEnds) {
  double before = CpuSeconds();
  DWORD start = GetTickCount();
  EXPECT_EQ(RunProgramAndWait("sleep 1", SW_SHOW, hInst), 0);
  EXPECT_GE(GetTickCount() - start, 900u);
  EXPECT_LT(CpuSeconds() - before, 0.5) << "the wait must not spin";
}

int16_t nInner = 1;
void CALLBACK SecondCall(HWND hwnd, UINT, UINT id, DWORD) {
  KillTimer(hwnd, id);
  nInner = RunProgramAndWait("true", SW_SHOW, hInst);
}

TEST_F(RunWait, ASecondCallWhileOneWaitsIsRefused) {
  SetTimer(0, 1, 50, SecondCall);
  EXPECT_EQ(RunProgramAndWait("sleep 1", SW_SHOW, hInst), 0);
  EXPECT_EQ(nInner, -3);
}

TEST_F(RunWait, AQuitWhileWaitingEndsTheWaitAndIsPostedAgain) {
  PostQuitMessage(7);
  EXPECT_EQ(RunProgramAndWait("sleep 1", SW_SHOW, hInst), -4);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 7u);
  // The started program ends by itself; the next call waits again.
  EXPECT_EQ(RunProgramAndWait("sh -c \"exit 5\"", SW_SHOW, hInst), 5);
}

TEST_F(RunWait, ExternalModeRunsTheProgramAndReadsWhatItLeft) {
  Stop();
  std::string pad = ServiceFile("pad.txt", Item("vab", "chat", 1201, "bob", {"Brought by the other program."}));
  Settings("internalcomms", "0");
  // The command line has room for 99 characters: a short script does the copy.
  linekit::TempDir tmp;
  std::ofstream(tmp.File("x"), std::ios::binary) << "cp '" << pad << "' '" << C("TIVOR/SCRATCHP.DAT") << "'\n";
  Settings("cmdln", "sh " + tmp.File("x"));
  ASSERT_LT(("sh " + tmp.File("x")).size(), 100u);
  quit_ = false;
  ASSERT_TRUE(StartTivor());
  EXPECT_EQ(Connect(2000), SS_RUNNING);
  EXPECT_TRUE(std::filesystem::exists(C("TIVOR/SCRIPTS/NEWMES.SCR")));
  HCONF conf = OPENCONFERENCE("vab");
  ASSERT_TRUE(conf);
  EXPECT_TRUE(OPENTOPIC(conf, "chat"));
  EXPECT_TRUE(std::filesystem::exists(C("TIVOR/ARCHIVE/SCRATCHP.001")));
}

}  // namespace
}  // namespace connecttest
