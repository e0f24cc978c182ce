// A fresh C: drive with an empty data directory and an empty out-basket for each
// test, and helpers to look at what the out-basket holds in memory and on disk.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "msgbase/alloc.h"
#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/dos/faults.h"
#include "tests/support/drive_fixture.h"
#include "msgbase/eventlog.h"
#include "msgbase/files.h"
#include "msgbase/intl.h"
#include "msgbase/outbasket.h"
#include "msgbase/texts.h"

class OutBasketTest : public tivortest::DriveTest {
 protected:
  OutBasketTest() : DriveTest("tivor_ob_") {}

  void SetUp() override {
    DriveTest::SetUp();
    std::filesystem::create_directories(base_ + "/c/TIVOR/SCRIPTS");
    strcpy(szScriptDir, "C:\\TIVOR\\SCRIPTS");
    strcpy(szIniFile, "C:\\TIVOR\\TIVOR.INI");
    ResetState();
  }

  void ResetArea() override { ResetState(); }

  static void ResetState() {
    FreeOutBasket();
    ResetEventLog();
    wNextSuccessId = 5;
    dwScriptGeneration = 0;
    fInSession = FALSE;
    fOutBasketInternalComms = TRUE;
  }

  // Drops the list and loads it again from the files, as a new start does.
  static void Reload() {
    FreeOutBasket();
    platform::dos::ResetForTests();
    wNextSuccessId = 5;
    dwScriptGeneration = 0;
    ASSERT_TRUE(LoadOutBasket());
  }

  static OBJHEADER Header(HOBJECT h) {
    OBJHEADER x;
    ReadObjHeader(h->abRecord, &x);
    return x;
  }
  // Plain values: the header's packed fields cannot be bound by reference.
  static int Flags(HOBJECT h) { return Header(h).bFlags; }
  static DWORD TextOffset(HOBJECT h) { return Header(h).dwTextOffset; }
  static WORD Date(HOBJECT h) { return Header(h).wDate; }
  static std::string Text(HOBJECT h) {
    LPSTR t = GETOBJECTTEXT(h);
    if (!t) return "<none>";
    std::string s(t);
    FreeMem(t);
    return s;
  }
  // One line per object: type, body bytes (hex-free digest) and text.
  static std::string Body(HOBJECT h) {
    OBJHEADER x = Header(h);
    return std::string(reinterpret_cast<const char*>(h->abRecord) + OBJHEADER_SIZE, x.wSize - OBJHEADER_SIZE);
  }
  struct Item {
    int type;
    std::string body, text;
    bool operator==(const Item&) const = default;
  };
  static std::vector<Item> Items() {
    std::vector<Item> v;
    for (HOBJECT h = GETOUTBASKETOBJECT(0); h; h = GETOUTBASKETOBJECT(h))
      v.push_back({GETOUTBASKETOBJECTTYPE(h), Body(h), Text(h)});
    return v;
  }
  static std::string Events() {
    std::string s;
    for (EVENTLOGNODE* e = lpNewestEntry; e; e = e->lpOlder) s += std::string(e->rec.szText) + "\n";
    return s;
  }

  // Records used throughout.
  static COMMENTOBJ Comment(DWORD n, const char* topic = "chat") {
    COMMENTOBJ r;
    BuildCommentObject(&r, "vab", topic, n);
    return r;
  }
  static DOWNLOADOBJ Download(const char* file) {
    DOWNLOADOBJ r;
    BuildDownloadObject(&r, "vab", "files", file, file, "C:\\DOWN", 0);
    return r;
  }
  static MAILOBJ Mail(const char* to, const char* reply = "") {
    MAILOBJ r;
    BuildMailObject(&r, to, "", "Hello", reply, 0);
    return r;
  }
};

// Bytes from a section of tests/fixtures/outbasket/<file> (see
// tivortest::ReadFixtureBytes).
inline std::string FixtureBytes(const std::string& file, const std::string& section = "") {
  return tivortest::ReadFixtureBytes("outbasket", TIVOR_OUTBASKET_FIXTURES, file, section);
}
