// A program killed at any moment while it queues and removes objects: every object
// it had queued and not removed comes back with its whole text, nothing it had
// removed comes back, and the one in flight is whole or absent.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>

#include "ob_fixture.h"

namespace {

class OutBasketKillTest : public OutBasketTest {};

std::string TextOf(int n) {
  return "comment " + std::to_string(n) + "\r\n" + std::string(size_t(100 + (n * 53) % 2500), char('a' + n % 26)) +
         "\r\n";
}

// The number an object's text starts with, or -1.
int NumberOf(const std::string& text) {
  if (text.rfind("comment ", 0) != 0) return -1;
  return std::atoi(text.c_str() + 8);
}

TEST_F(OutBasketKillTest, AProgramKilledAtAnyMomentKeepsWhatItQueuedWhole) {
  std::set<int> held;  // queued and not removed, as the writer said
  int next = 1;
  for (int round = 0; round < 10; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FreeOutBasket();
    platform::dos::ResetForTests();
    pid_t kid = fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
      close(fds[0]);
      if (!LoadOutBasket()) _exit(2);
      for (int n = next;; ++n) {
        COMMENTOBJ c = Comment(DWORD(n));
        if (!PUTOBJECT(0, &c, TextOf(n).c_str())) _exit(3);
        int note[2] = {+1, n};
        if (write(fds[1], note, sizeof note) != sizeof note) _exit(4);
        if (n % 3 == 0) {
          // Every third time the oldest object goes.
          HOBJECT h = GETOUTBASKETOBJECT(0);
          std::string text = Text(h);
          if (!REMOVEOBJECT(h)) _exit(5);
          int gone[2] = {-1, NumberOf(text)};
          if (write(fds[1], gone, sizeof gone) != sizeof gone) _exit(4);
        }
      }
    }
    close(fds[1]);
    int note[2];
    ASSERT_EQ(read(fds[0], note, sizeof note), ssize_t(sizeof note)) << "round " << round;
    held.insert(note[1]);
    usleep(useconds_t(2000 + round * 1700));
    kill(kid, SIGKILL);
    int status = 0;
    waitpid(kid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the writer stopped by itself, status " << status;
    while (read(fds[0], note, sizeof note) == sizeof note) {
      if (note[0] > 0) {
        held.insert(note[1]);
        next = note[1] + 1;
      } else {
        held.erase(note[1]);
      }
    }
    close(fds[0]);

    Reload();
    std::set<int> found;
    for (const Item& it : Items()) {
      int n = NumberOf(it.text);
      ASSERT_GT(n, 0) << "round " << round << ": an object with a damaged text: " << it.text.substr(0, 40);
      EXPECT_EQ(it.text, TextOf(n)) << "round " << round << " object " << n;
      EXPECT_TRUE(found.insert(n).second) << "round " << round << ": object " << n << " twice";
      next = std::max(next, n + 1);
    }
    // At most the one queued and the one removed in flight differ from what was said.
    std::set<int> extra, missing;
    for (int n : found)
      if (!held.count(n)) extra.insert(n);
    for (int n : held)
      if (!found.count(n)) missing.insert(n);
    EXPECT_LE(extra.size() + missing.size(), 2u) << "round " << round;
    for (int n : missing) EXPECT_EQ(n, *held.begin()) << "round " << round << ": only the oldest may be in removal";
    held = found;
  }
}

}  // namespace
