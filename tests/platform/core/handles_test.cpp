/*
 * Checks how handle values are given out, looked up and refused, and how the virtual clock keeps
 * ticks and seconds together. Each table test builds its own small table, so the range can be
 * filled completely.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/core/clock.h"
#include "platform/core/handles.h"

namespace {

TEST(HandleTable, FreedValueIsNotReusedUntilTheRangeWraps) {
  // Values 1 to 8, both usable: with a freed, seven inserts take the rest.
  platform::HandleTable<int> t(1, 8);
  uint16_t a = t.Insert(std::make_unique<int>(1));
  ASSERT_NE(a, 0);
  ASSERT_TRUE(t.Erase(a));
  std::set<uint16_t> seen;
  for (int i = 0; i < 7; ++i) {
    uint16_t h = t.Insert(std::make_unique<int>(i));
    ASSERT_NE(h, 0);
    EXPECT_NE(h, a) << "stale handle reused after " << i << " allocations";
    seen.insert(h);
  }
  EXPECT_EQ(seen.size(), 7u);
  // The range is full but for a: now, and only now, a comes back.
  EXPECT_EQ(t.Insert(std::make_unique<int>(9)), a);
  EXPECT_EQ(t.Insert(std::make_unique<int>(10)), 0) << "full table must refuse";
}

TEST(HandleTable, LookupRefusesOutOfRangeAndEmptyValues) {
  platform::HandleTable<int> t(0x10, 0x20);
  uint16_t h = t.Insert(std::make_unique<int>(42));
  struct Case {
    uintptr_t value;
    // The value after h lies inside the range but holds nothing, unlike 0x0F and 0x21, which lie
    // just outside it.
    bool found;
  } cases[] = {{h, true}, {0, false}, {0x0F, false}, {0x21, false}, {uintptr_t(h) + 1, false}, {0xFFFFFFFF, false}};
  for (const auto& c : cases) EXPECT_EQ(t.Lookup(c.value) != nullptr, c.found) << c.value;
  EXPECT_EQ(*t.Lookup(h), 42);
  EXPECT_EQ(t.Count(), 1u);
  EXPECT_FALSE(t.Erase(0x21));
}

TEST(Clock, VirtualTimeMovesOnlyWhenAdvanced) {
  platform::clock::UseVirtual(true);
  platform::clock::SetTicks(1000);
  platform::clock::SetNow(86400);
  EXPECT_EQ(platform::clock::Ticks(), 1000u);
  platform::clock::Advance(2500);
  EXPECT_EQ(platform::clock::Ticks(), 3500u);
  // 2500 ms add two whole seconds to 86400; the half second doesn't show.
  EXPECT_EQ(platform::clock::Now(), 86402);
  // The clock is shared by the process, so virtual time is switched off again.
  platform::clock::UseVirtual(false);
}

}  // namespace
