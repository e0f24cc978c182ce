// A session whose WIN.INI names the PDF printer, with a folder for the files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "platform/print/printer.h"
#include "platform/testkit/user_kit.h"

namespace printtest {

// Base for print tests; each one gets its own drive C and output folder.
class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tivor-pr-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/c/WINDOWS");
    // WIN.INI and the variables must be in place before the reload and the session below, which
    // start from them.
    std::ofstream(dir_ + "/c/WINDOWS/WIN.INI") << "[windows]\r\ndevice=PDF Printer,PDF,FILE:\r\n"
                                                  "[devices]\r\nPDF Printer=PDF,FILE:\r\n";
    setenv("TIVOR_DRIVE_C", (dir_ + "/c").c_str(), 1);
    setenv("TIVOR_PRINTER_FOLDER", (dir_ + "/out").c_str(), 1);
    platform::config::Reload();
    platform::dos::ResetForTests();
    platform::print::ClearJobs();
    session_ = std::make_unique<testkit::UserSession>();
  }
  void TearDown() override {
    // The session goes first, while its folder and settings still exist.
    session_.reset();
    // An injected error left in place would reach the next test.
    platform::print::InjectEndPageError(0, 0);
    platform::print::ClearJobs();
    unsetenv("TIVOR_DRIVE_C");
    unsetenv("TIVOR_PRINTER_FOLDER");
    // Not set by SetUp; cleared in case a test set it.
    unsetenv("TIVOR_PRINTER_COMMAND");
    // Reloaded only after the variables are gone, so this test's settings do not carry over.
    platform::config::Reload();
    platform::dos::ResetForTests();
    std::filesystem::remove_all(dir_);
  }
  // A null dm asks for the printer's default settings.
  static HDC Printer(const DEVMODE* dm = nullptr) { return CreateDC("PDF", "PDF Printer", "FILE:", dm); }
  // The output of a command (no shell needed by the caller's words).
  static std::string Run(const std::string& command) {
    std::string out;
    FILE* f = popen(command.c_str(), "r");
    // A command that cannot be started gives an empty string, the same as one that prints nothing.
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    return out;
  }
  std::string dir_;
  std::unique_ptr<testkit::UserSession> session_;
};

}  // namespace printtest
