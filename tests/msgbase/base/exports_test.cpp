// The export table of the add-on interface.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <tivor.h>

namespace {

TEST(ExportsTest, OrdinalsAreFixedAndUnique) {
  std::set<unsigned> ordinals;
  std::set<std::string> names;
  unsigned last = 0;
  for (const auto& row : aTivorExports) {
    // Starting from 0 and demanding a strictly larger number at each row rules out ordinal 0,
    // duplicates and rows out of order in one check.
    EXPECT_GT(row.wOrdinal, last) << row.lpszName;  // in ordinal order
    last = row.wOrdinal;
    EXPECT_TRUE(ordinals.insert(row.wOrdinal).second) << row.wOrdinal;
    EXPECT_TRUE(names.insert(row.lpszName).second) << row.lpszName;
    EXPECT_FALSE(row.wOrdinal >= 90 && row.wOrdinal <= 92) << row.lpszName;
  }
  // Because the rows ascend, the last one holds the highest ordinal. A row appended after 116
  // fails here until this number is raised with it.
  EXPECT_EQ(last, 116u);
  // Ordinals the import filters bind to.
  struct Case {
    unsigned ordinal;
    const char* name;
  } cases[] = {
      {1, "CREATECONFERENCE"}, {2, "OPENCONFERENCE"},        {8, "CREATETOPIC"},      {9, "OPENTOPIC"},
      {17, "CREATEMSG"},       {28, "MARKMSGREAD"},          {48, "LOCKTOPIC"},       {49, "UNLOCKTOPIC"},
      {81, "ADDEVENTLOGITEM"}, {95, "SETTOPICFLAGS"},        {96, "MARKMSGPRIORITY"}, {111, "TERMINAL_WRITESTRING"},
      {113, "TVCDEBUGTRACE"},  {114, "GETNEXTEVENTLOGITEM"}, {116, "ISREADLOCK"}};
  for (const auto& c : cases) {
    bool found = false;
    for (const auto& row : aTivorExports)
      if (row.wOrdinal == c.ordinal) {
        EXPECT_STREQ(row.lpszName, c.name);
        found = true;
      }
    EXPECT_TRUE(found) << c.ordinal;
  }
  // The ORD_ constants are written apart from the table, so two of them are held to the same
  // numbers that the cases above demand of the rows.
  EXPECT_EQ(ORD_CREATEMSG, 17);
  EXPECT_EQ(ORD_ISREADLOCK, 116);
}

}  // namespace
