// The number index of a loaded topic against an ordered map, over enough numbers
// that its runs split, shrink and go away.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "msgbase/msgindex.h"

namespace {

HMSG Fake(DWORD v) { return reinterpret_cast<HMSG>(uintptr_t(v) * 16 + 16); }

TEST(NumberIndex, MatchesAnOrderedMapThroughAppendsInsertsAndRemovals) {
  NUMBERINDEX x;
  std::map<DWORD, HMSG> model;
  std::mt19937 rng(11);
  auto check = [&](DWORD n) {
    auto it = model.find(n);
    ASSERT_EQ(x.Find(n), it == model.end() ? nullptr : it->second) << "find " << n;
    auto up = model.upper_bound(n);
    ASSERT_EQ(x.After(n), up == model.end() ? nullptr : up->second) << "after " << n;
  };
  // Ascending appends, as a load makes them, then every other kind of change.
  for (DWORD n = 1; n <= 3000; n += 2) {
    x.Put(n, Fake(n));
    model[n] = Fake(n);
  }
  for (int i = 0; i < 20000; ++i) {
    DWORD n = rng() % 6200;
    switch (rng() % 4) {
      case 0:
      case 1:
        x.Put(n, Fake(n + i));
        model[n] = Fake(n + i);
        break;
      case 2: {
        // Removal names the node; a stale one removes nothing.
        auto it = model.find(n);
        HMSG m = it == model.end() || rng() % 5 == 0 ? Fake(n + 1) : it->second;
        x.Remove(n, m);
        if (it != model.end() && it->second == m) model.erase(it);
        break;
      }
      default:
        check(n);
    }
    ASSERT_EQ(x.Empty(), model.empty());
    if (HasFatalFailure()) return;
  }
  for (DWORD n = 0; n < 6300; ++n) check(n);
  check(0xFFFFFFFF);
  // Emptied from the front, as a purge does, and filled again.
  for (auto it = model.begin(); it != model.end(); it = model.erase(it)) x.Remove(it->first, it->second);
  EXPECT_TRUE(x.Empty());
  EXPECT_EQ(x.After(0), nullptr);
  for (DWORD n = 4000; n > 3000; --n) x.Put(n, Fake(n));
  EXPECT_EQ(x.After(0), Fake(3001));
  EXPECT_EQ(x.After(3500), Fake(3501));
  EXPECT_EQ(x.Find(4000), Fake(4000));
  EXPECT_EQ(x.After(4000), nullptr);
}

}  // namespace
