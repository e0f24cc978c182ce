// A writer of the message base killed at any moment: every message it had stored
// and saved loads back whole, nothing loads damaged, and the counts equal a recount.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#include "base_fixture.h"

namespace {

class KillTest : public BaseTest {};

std::string TextOf(int n) {
  std::string s = "message " + std::to_string(n) + "\r\n";
  s += std::string(size_t(200 + (n * 37) % 3000), char('a' + n % 26)) + "\r\n";
  return s;
}

TEST_F(KillTest, AWriterKilledAtAnyMomentLosesNothingItHadSaved) {
  ASSERT_TRUE(LoadDatabase());
  CREATETOPIC(CREATECONFERENCE("Conf"), "Topic");
  ASSERT_TRUE(SaveDatabase());
  CloseThdFile();
  std::map<int, bool> saved;  // message number -> marked read when saved
  int next = 1;
  for (int round = 0; round < 10; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Restart();
    pid_t kid = fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
      close(fds[0]);
      if (!LoadDatabase()) _exit(2);
      HTOPIC t = OPENTOPIC(OPENCONFERENCE("Conf"), "Topic");
      if (!t) _exit(3);
      LoadTopicMsgs(t, TRUE);  // none yet in the first round
      for (int n = next;; ++n) {
        if (!Store(t, DWORD(n), 0, TextOf(n))) _exit(4);
        BOOL read = n % 3 == 0;
        if (read) MARKMSGREAD(GETMSG(t->lpFirstMsg, DWORD(n)), 1);
        if (!FlushTopicWrites() || !SaveDatabase()) _exit(5);
        // Saved: the parent may count on it from here on.
        int note[2] = {n, read};
        if (write(fds[1], note, sizeof note) != sizeof note) _exit(6);
      }
    }
    close(fds[1]);
    // The clock starts at the first saved message, so every round cuts real work.
    int note[2];
    ASSERT_EQ(read(fds[0], note, sizeof note), ssize_t(sizeof note)) << "round " << round;
    saved[note[0]] = note[1] != 0;
    next = note[0] + 1;
    usleep(useconds_t(2000 + round * 1700));
    kill(kid, SIGKILL);
    int status = 0;
    waitpid(kid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the writer stopped by itself, status " << status;
    while (read(fds[0], note, sizeof note) == sizeof note) {
      saved[note[0]] = note[1] != 0;
      next = note[0] + 1;
    }
    close(fds[0]);

    Restart();
    ASSERT_TRUE(LoadDatabase()) << "round " << round;
    HTOPIC t = OPENTOPIC(OPENCONFERENCE("Conf"), "Topic");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(LoadTopicMsgs(t, TRUE)) << "round " << round;
    for (const auto& [n, read] : saved) {
      HMSG m = GETMSG(t->lpFirstMsg, DWORD(n));
      ASSERT_NE(m, nullptr) << "round " << round << ": saved message " << n << " lost";
      LPSTR text = GETMSGTEXT(m);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(std::string(text), TextOf(n)) << "round " << round << " message " << n;
      FREEMSGTEXTBUFFER(text);
      EXPECT_EQ((m->rec.wAttr & MA_READ) != 0, read) << "round " << round << " message " << n;
    }
    // The one being written when the kill came is there whole or not at all.
    for (HMSG m = t->lpFirstMsg; m; m = m->lpNextNum) {
      int n = int(m->rec.dwNumber);
      if (saved.count(n)) continue;
      LPSTR text = GETMSGTEXT(m);
      ASSERT_NE(text, nullptr) << "round " << round << ": unsaved message " << n << " has no text";
      EXPECT_EQ(std::string(text), TextOf(n)) << "round " << round << ": unsaved message " << n << " damaged";
      FREEMSGTEXTBUFFER(text);
      next = std::max(next, n + 1);
    }
    ExpectCountsExact();
    CloseThdFile();
  }
}

}  // namespace
