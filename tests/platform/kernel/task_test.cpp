// Tasks: this program, programs started by WinExec, the task list and exit notices.
#include <gtest/gtest.h>
#include <toolhelp.h>
#include <windows.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/loop.h"

namespace {

// These tests look up tasks, pose as another one, and start real programs to follow them from
// WinExec to their exit notice. WinExec returns an instance, TaskOfInstance finds the task that
// owns it, and WaitForExit runs the event loop until that task is gone. Meanwhile Record, once
// registered, adds each notice to g_notices. A test that registers Record must clear the list
// first and unregister at the end, since a task can have only one callback.
struct Notice {
  WORD id;
  DWORD data;
  HTASK task;
};
// Record gets no context pointer, so its results have to be kept in a global.
std::vector<Notice> g_notices;

// The current task is read inside the callback because it names the ending task only while the
// notice is being delivered; read afterwards, it would be the test program again. FALSE says that
// the notice was not used up here.
BOOL CALLBACK Record(WORD wID, DWORD dwData) {
  g_notices.push_back({wID, dwData, GetCurrentTask()});
  return FALSE;
}

// Runs the event loop until the task has ended (bounded, never a fixed sleep).
bool WaitForExit(HTASK task) {
  const uint32_t start = platform::clock::Ticks();
  while (IsTask(task)) {
    // The limit is 20 seconds, so a program that never ends makes the test fail instead of hanging
    // it.
    if (platform::clock::Ticks() - start > 20000) return false;
    platform::loop::RunOnce(200);
  }
  return true;
}

// The task has to be still in the list when this is called. The result is 0 if no entry has the
// instance.
HTASK TaskOfInstance(HINSTANCE hInst) {
  TASKENTRY te{};
  te.dwSize = sizeof te;
  for (BOOL ok = TaskFirst(&te); ok; ok = TaskNext(&te))
    if (te.hInst == hInst) return te.hTask;
  return 0;
}

TEST(Tasks, ThisProgramIsATask) {
  HTASK self = GetCurrentTask();
  EXPECT_NE(self, 0);
  EXPECT_TRUE(IsTask(self));
  EXPECT_FALSE(IsTask(0));
  EXPECT_GE(GetNumTasks(), 1u);
  TASKENTRY te{};
  EXPECT_FALSE(TaskFirst(&te)) << "dwSize must be set";
  EXPECT_FALSE(TaskFirst(nullptr));
  te.dwSize = sizeof te;
  ASSERT_TRUE(TaskFirst(&te));
  EXPECT_EQ(te.hTask, self);
  EXPECT_EQ(te.dwSize, sizeof(TASKENTRY));
  TASKENTRY found{};
  found.dwSize = sizeof found;
  EXPECT_TRUE(TaskFindHandle(&found, self));
  EXPECT_EQ(found.hInst, te.hInst);
  // No task has this handle, so the lookup has to fail.
  EXPECT_FALSE(TaskFindHandle(&found, 0x7FFE));
}

// A hook procedure without any effect of its own; the tests need one only to see whether
// installing it is allowed.
LRESULT CALLBACK PassOn(int code, WPARAM wp, LPARAM lp) { return CallNextHookEx(0, code, wp, lp); }

TEST(Tasks, TestsCanPoseAsAnotherTask) {
  const HTASK self = GetCurrentTask();
  // Any value that differs from the real handle will do, as no task with it needs to exist.
  const HTASK other = HTASK(self + 0x10);
  EXPECT_EQ(PlatformSetCurrentTaskForTests(other), 0);
  EXPECT_EQ(GetCurrentTask(), other);
  EXPECT_EQ(PlatformSetCurrentTaskForTests(HTASK(other + 1)), other) << "the stand-in it replaced";
  EXPECT_EQ(GetCurrentTask(), HTASK(other + 1));

  // A hook for the posing task is this task's hook; one for the real task is not.
  PlatformSetCurrentTaskForTests(other);
  EXPECT_EQ(SetWindowsHookEx(WH_CBT, PassOn, 0, self), 0);
  HHOOK hook = SetWindowsHookEx(WH_CBT, PassOn, 0, other);
  EXPECT_NE(hook, 0);
  if (hook) {
    EXPECT_TRUE(UnhookWindowsHookEx(hook));
  }

  EXPECT_EQ(PlatformSetCurrentTaskForTests(0), other);
  EXPECT_EQ(GetCurrentTask(), self);
  EXPECT_EQ(SetWindowsHookEx(WH_CBT, PassOn, 0, other), 0) << "the stand-in is gone";
  hook = SetWindowsHookEx(WH_CBT, PassOn, 0, self);
  EXPECT_NE(hook, 0);
  if (hook) {
    EXPECT_TRUE(UnhookWindowsHookEx(hook));
  }
}

// Code 2 means file not found and 3 means path not found. A missing file in an existing folder
// gives 2, as with NOFILE.EXE, whose argument is not taken as part of the name; a missing folder
// gives 3. A blank or null command also gives 2.
TEST(Tasks, WinExecFailuresGiveDosCodes) {
  struct Case {
    const char* cmd;
    UINT code;
  } cases[] = {{"", 2},
               {"   ", 2},
               {"no-such-program-here.exe", 2},
               {"C:\\NOWHERE\\X.EXE", 3},
               {"C:\\WINDOWS\\NOFILE.EXE arg", 2}};
  UINT before = GetNumTasks();
  for (auto c : cases) EXPECT_EQ(WinExec(c.cmd, SW_SHOW), c.code) << c.cmd;
  EXPECT_EQ(WinExec(nullptr, SW_SHOW), 2u);
  EXPECT_EQ(GetNumTasks(), before) << "nothing was started";
}

TEST(Tasks, StartedProgramIsListedAndItsExitNoticed) {
  g_notices.clear();
  ASSERT_TRUE(NotifyRegister(0, Record, NF_NORMAL));
  EXPECT_FALSE(NotifyRegister(0, Record, NF_NORMAL)) << "one callback per task";
  UINT before = GetNumTasks();
  // Arguments reach the program as they stand: no shell sees the line, so "$#"
  // counts the two words after the script's own name.
  UINT hInst = WinExec("sh -c \"exit $#\" zero one two", SW_SHOW);
  // WinExec reports errors as values below 32, so anything from 32 up is an instance.
  ASSERT_GE(hInst, 32u);
  HTASK child = TaskOfInstance(HINSTANCE(hInst));
  ASSERT_NE(child, 0) << "the new task is in the list";
  EXPECT_EQ(GetNumTasks(), before + 1);
  TASKENTRY te{};
  te.dwSize = sizeof te;
  ASSERT_TRUE(TaskFindHandle(&te, child));
  EXPECT_STREQ(te.szModule, "SH");
  EXPECT_EQ(te.hTaskParent, GetCurrentTask());

  ASSERT_TRUE(WaitForExit(child));
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(g_notices[0].id, NFY_EXITTASK);
  // The low byte of the data is the exit code, here the two words that the shell counted.
  EXPECT_EQ(LOBYTE(g_notices[0].data), 2);
  EXPECT_EQ(g_notices[0].task, child) << "GetCurrentTask names the ending task";
  EXPECT_NE(GetCurrentTask(), child);
  EXPECT_EQ(GetNumTasks(), before);
  EXPECT_FALSE(TaskFindHandle(&te, child));

  EXPECT_TRUE(NotifyUnRegister(0));
  EXPECT_FALSE(NotifyUnRegister(0));
  // The exit code 3 would show up as a second notice if the callback were still registered.
  UINT again = WinExec("sh -c \"exit 3\"", SW_SHOW);
  ASSERT_GE(again, 32u);
  ASSERT_TRUE(WaitForExit(TaskOfInstance(HINSTANCE(again))));
  EXPECT_EQ(g_notices.size(), 1u) << "no callback after NotifyUnRegister";
}

TEST(Tasks, ProgramOnADosDriveRunsByItsDosPath) {
  const char* c = std::getenv("TIVOR_DRIVE_C");
  ASSERT_NE(c, nullptr);
  const std::string dir = std::string(c) + "/APPS";
  std::filesystem::create_directories(dir);
  {
    // Each stream is a temporary that closes at the end of its statement, so the script is
    // complete before it is started. It exits with its argument plus one: the 3 passed below must
    // come back as 4, which proves that the argument arrived.
    std::ofstream(dir + "/RUN.EXE") << "#!/bin/sh\nexit $(($1 + 1))\n";
    std::ofstream(dir + "/DATA.TXT") << "not a program\n";
  }
  // Whether a file can be started depends on its execute bit, not on its extension. DATA.TXT lacks
  // the bit and gives code 5, access denied.
  chmod((dir + "/RUN.EXE").c_str(), 0755);
  chmod((dir + "/DATA.TXT").c_str(), 0644);
  g_notices.clear();
  ASSERT_TRUE(NotifyRegister(0, Record, NF_NORMAL));
  // The lower-case path has to find APPS/RUN.EXE, although the host's file names may be
  // case-sensitive.
  UINT hInst = WinExec("c:\\apps\\run.exe 3", SW_SHOW);
  ASSERT_GE(hInst, 32u);
  HTASK child = TaskOfInstance(HINSTANCE(hInst));
  TASKENTRY te{};
  te.dwSize = sizeof te;
  ASSERT_TRUE(TaskFindHandle(&te, child));
  EXPECT_STREQ(te.szModule, "RUN");
  ASSERT_TRUE(WaitForExit(child));
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(LOBYTE(g_notices[0].data), 4);
  EXPECT_EQ(WinExec("C:\\APPS\\DATA.TXT", SW_SHOW), 5u) << "not executable";
  NotifyUnRegister(0);
}

}  // namespace
