// The address book as an add-on sees it: the six exports bound by ordinal.
#include "store_fixture.h"

namespace {

// Calls the address book only through function pointers fetched from the TIVOR module, then checks
// the results and the book's state. SetUp fills the pointers through Bind after the base fixture
// is ready. The tests add, find and delete entries and groups, and put over-long names through a
// save and reload.
struct Exports {
  BOOL(WINAPI* Get)(LPCSTR, LPADDRBOOKENTRY);
  BOOL(WINAPI* Set)(LPCSTR, LPADDRBOOKENTRY);
  int(WINAPI* GetGroup)(LPCSTR, LPSTR FAR*);
  BOOL(WINAPI* Create)(LPCSTR);
  BOOL(WINAPI* Delete)(LPCSTR);
  BOOL(WINAPI* AddItem)(LPCSTR, LPCSTR);
};

// F is deduced from the field in Exports, so the signature declared there is the one the export is
// called with.
template <class F>
void Bind(F*& f, int ordinal) {
  // An export's own type is restored by its caller.
  f = reinterpret_cast<F*>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandle("TIVOR"), MAKEINTRESOURCE(ordinal))));
  ASSERT_NE(f, nullptr) << ordinal;
}

class AddrBookExportsTest : public AddrBookTest {
 protected:
  void SetUp() override {
    AddrBookTest::SetUp();
    Bind(x.Get, 84);
    Bind(x.Set, 85);
    Bind(x.GetGroup, 86);
    Bind(x.Create, 87);
    Bind(x.Delete, 88);
    Bind(x.AddItem, 89);
  }
  Exports x{};
};

TEST_F(AddrBookExportsTest, AnAddOnBuildsAndReadsTheBookByOrdinal) {
  for (const auto& row : aTivorExports) {
    if (row.wOrdinal >= 84 && row.wOrdinal <= 89) {
      EXPECT_TRUE(row.fBuilt) << row.lpszName;
    }
  }
  ADDRBOOKENTRY r{};
  strcpy(r.szAddress, "carol");
  strcpy(r.szFullName, "Carol Crane");
  EXPECT_FALSE(x.Set(nullptr, &r));  // 0: a new entry
  strcpy(r.szFax, "123");
  EXPECT_TRUE(x.Set(nullptr, &r));  // 1: the entry took the fax
  ADDRBOOKENTRY got{};
  ASSERT_TRUE(x.Get("CAROL", &got));
  EXPECT_STREQ(got.szFax, "123");
  // The lookup ignores case, as CAROL showed, but does not try the full name.
  EXPECT_FALSE(x.Get("Carol Crane", &got));  // by address only

  ASSERT_TRUE(x.Create("Team"));
  EXPECT_TRUE(x.AddItem("Team", "Carol Crane"));
  EXPECT_TRUE(x.AddItem("Team", "Dan"));
  char a[2][100], *pa[2] = {a[0], a[1]};
  ASSERT_EQ(x.GetGroup("team", pa), 2);
  // A member stored by full name comes back as its address; Dan has no entry, so his slot is empty
  // but still counted.
  EXPECT_STREQ(a[0], "carol");
  EXPECT_STREQ(a[1], "");
  EXPECT_TRUE(x.Delete("Team"));
  EXPECT_EQ(x.GetGroup("Team", nullptr), 0);
  // A null record deletes the entry, which is found here by its full name.
  EXPECT_TRUE(x.Set("Carol Crane", nullptr));
  EXPECT_FALSE(x.Get("carol", &got));
  EXPECT_TRUE(fAddrBookDirty);
}

TEST_F(AddrBookExportsTest, AnAddOnsLongStringsAreCutToTheirFields) {
  std::string longName(300, 'n');
  ASSERT_TRUE(x.Create(longName.c_str()));
  EXPECT_EQ(std::strlen(lpAddrBook->szName), (size_t)AB_GROUPNAME_MAX);
  EXPECT_TRUE(x.AddItem(lpAddrBook->szName, longName.c_str()));
  ASSERT_EQ(SaveAddressBook(), 1);
  Reload();
  // The cut name of 98 letters finds the group again after the reload, with its one member.
  EXPECT_EQ(GETADDRESSBOOKGROUP(std::string(98, 'n').c_str(), nullptr), 1);
}

}  // namespace
