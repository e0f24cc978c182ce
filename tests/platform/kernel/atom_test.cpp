// Local and global atom tables.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// The local and global functions share their signatures, so one set of pointers lets the same
// checks run on both tables.
struct Table {
  const char* name;
  ATOM (*add)(LPCSTR);
  ATOM (*find)(LPCSTR);
  ATOM (*del)(ATOM);
  UINT (*get)(ATOM, LPSTR, int);
};
const Table kTables[] = {{"local", AddAtom, FindAtom, DeleteAtom, GetAtomName},
                         {"global", GlobalAddAtom, GlobalFindAtom, GlobalDeleteAtom, GlobalGetAtomName}};

// Builds the string from the returned length, so a dead atom, which gives 0, becomes "". The
// 300-byte buffer has room for the longest name, 255 characters.
std::string NameOf(const Table& t, ATOM a) {
  char buf[300];
  UINT n = t.get(a, buf, sizeof buf);
  return std::string(buf, n);
}

TEST(Atoms, StringAtomsAreCountedAndCaseBlind) {
  for (const Table& t : kTables) {
    SCOPED_TRACE(t.name);
    ATOM a = t.add("TvxBigList");
    ASSERT_GE(a, 0xC000);
    // Adding the name again in another case raises the count to 2, which is why two deletes are
    // needed below.
    EXPECT_EQ(t.add("TVXBIGLIST"), a);
    EXPECT_EQ(t.find("tvxbiglist"), a);
    EXPECT_EQ(NameOf(t, a), "TvxBigList") << "keeps the first spelling";
    ATOM accented = t.add("\xC9t\xE9");
    EXPECT_EQ(t.find("\xE9T\xC9"), accented) << "1252 letters fold too";
    t.del(t.find("\xE9t\xE9"));
    // Delete returns 0 on success, even while a reference remains, and the atom itself on failure.
    EXPECT_EQ(t.del(a), 0);
    EXPECT_EQ(t.find("TvxBigList"), a) << "one reference left";
    EXPECT_EQ(t.del(a), 0);
    EXPECT_EQ(t.find("TvxBigList"), 0);
    EXPECT_EQ(t.del(a), a) << "gone";
    EXPECT_EQ(NameOf(t, a), "");
    ATOM b = t.add("TvxBigList");
    EXPECT_NE(b, a) << "a deleted atom's value is not reused at once";
    t.del(b);
  }
}

TEST(Atoms, IntegerAtoms) {
  // An expected atom of 0 means the name is refused. "#49151" is 0xBFFF, the last integer atom;
  // "#49152" would be 0xC000, where string atoms begin.
  struct Case {
    LPCSTR name;
    ATOM atom;
  } cases[] = {
      {"#123", 123}, {"#1", 1},        {"#49151", 0xBFFF},  {MAKEINTATOM(77), 77},    {"#0", 0},
      {"#49152", 0}, {"#99999999", 0}, {MAKEINTATOM(0), 0}, {MAKEINTATOM(0xC000), 0}, {"", 0},
  };
  for (const Table& t : kTables) {
    for (auto c : cases) {
      // A MAKEINTATOM name is a number in a pointer's place and must not be read as text.
      SCOPED_TRACE(std::string(t.name) + " " + (IS_INTRESOURCE(c.name) ? "int" : c.name));
      EXPECT_EQ(t.add(c.name), c.atom);
      EXPECT_EQ(t.find(c.name), c.atom);
      if (c.atom) {
        EXPECT_EQ(NameOf(t, c.atom), "#" + std::to_string(c.atom));
        EXPECT_EQ(t.del(c.atom), 0);
        EXPECT_EQ(t.find(c.name), c.atom) << "never stored, never gone";
      }
    }
    ATOM s = t.add("#12a");
    EXPECT_GE(s, 0xC000) << "not all digits: a string atom";
    t.del(s);
    EXPECT_EQ(t.add(nullptr), 0);
    EXPECT_EQ(t.find(nullptr), 0);
  }
}

TEST(Atoms, NamesAreBoundedAndTablesSeparate) {
  std::string longest(255, 'x'), tooLong(256, 'y');
  ATOM a = AddAtom(longest.c_str());
  EXPECT_NE(a, 0);
  EXPECT_EQ(AddAtom(tooLong.c_str()), 0);
  char small[5];
  // Five bytes hold four characters and the zero; the returned length leaves the zero out.
  EXPECT_EQ(GetAtomName(a, small, sizeof small), 4u);
  EXPECT_STREQ(small, "xxxx");
  EXPECT_EQ(GetAtomName(a, nullptr, 10), 0u);
  EXPECT_EQ(GetAtomName(a, small, 0), 0u);
  EXPECT_EQ(GlobalFindAtom(longest.c_str()), 0) << "the global table is another table";
  DeleteAtom(a);
  EXPECT_TRUE(InitAtomTable(37));
}

}  // namespace
