// A fresh base with its data folders and an empty address book.
#pragma once

#include "tests/msgbase/base/base_fixture.h"
#include "msgbase/outbasket.h"
#include "views/addrbook.h"
#include "views/resumes.h"

// The program's own start, once per process (this binary is a stand-in TIVOR that
// carries the program's resources).
inline void StartProgram() {
  static bool started = false;
  if (started) return;
  static char arg0[] = "TIVOR";
  static char* argv[] = {arg0, nullptr};
  PlatformStart(1, argv);
  hInst = GetModuleHandle("TIVOR");
  started = true;
}

class AddrBookTest : public BaseTest {
 protected:
  AddrBookTest() : BaseTest("tivor_ab_") {}
  void SetUp() override {
    StartProgram();
    BaseTest::SetUp();
    FreeOutBasket();
    std::filesystem::create_directories(base_ + "/c/TIVOR/SCRIPTS");
    strcpy(szScriptDir, "C:\\TIVOR\\SCRIPTS");
    ASSERT_TRUE(LoadOutBasket());
    ASSERT_TRUE(DataDirsInit());
    ClearAddressBook();
    fAddrBookDirty = FALSE;
    ASSERT_TRUE(LoadAddressBook());  // no files: an empty book, and the guard cleared
  }
  void ResetArea() override {
    ClearAddressBook();
    fAddrBookDirty = FALSE;
    lpfnAddrBookChanged = nullptr;
    FreeResumeIndex();
    FreeOutBasket();
    BaseTest::ResetArea();
  }
  static std::string Golden(const std::string& section) {
    return tivortest::ReadFixtureBytes("addrbook", TIVOR_ADDRBOOK_GOLDEN, "addrbook.hex", section);
  }
  std::string BookPath() const { return base_ + "/c/TIVOR/DATA/ADDRBOOK/ADDRBOOK.DAT"; }
  std::string ListPath() const { return base_ + "/c/TIVOR/DATA/ADDRBOOK.LST"; }
  // The book as lines "kind:name|address|fax" or "group:name=member,member".
  static std::vector<std::string> Dump() {
    std::vector<std::string> out;
    for (LPADDRBOOKNODE n = lpAddrBook; n; n = n->lpNext) {
      if (n->wKind == AB_ENTRY) {
        out.push_back(std::string("e:") + n->szName + "|" + n->szAddress + "|" + n->szFax);
      } else {
        std::string s = std::string("g:") + n->szName + "=";
        for (WORD i = 0; i < n->wCount; ++i) s += std::string(i ? "," : "") + n->lpMembers[i]->szName;
        out.push_back(s);
      }
    }
    return out;
  }
  static bool EventLogHas(const std::string& text) {
    for (EVENTLOGNODE* n = lpNewestEntry; n; n = n->lpOlder)
      if (std::string(n->rec.szText).find(text) != std::string::npos) return true;
    return false;
  }
  static void Reload() {
    ClearAddressBook();
    fAddrBookDirty = FALSE;
    ASSERT_TRUE(LoadAddressBook());
  }
};
