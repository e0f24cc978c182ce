// Version blocks read from module files, VerFindFile and VerInstallFile.
#include <sys/stat.h>

#include "platform/ver/szdd.h"
#include "ver_fixture.h"

namespace {

using vertest::Bytes;
using vertest::ModuleFile;
using vertest::VersionBlock;
using vertest::VerTest;

TEST_F(VerTest, TheVersionBlockIsReadFromTheFileAndQueried) {
  Write("c/TIVOR/TVDM.DLL", ModuleFile(VersionBlock(1, 12, 0, 201)));
  // The odd start value shows that the call itself sets the handle to 0.
  DWORD handle = 99;
  DWORD size = GetFileVersionInfoSize("C:\\TIVOR\\TVDM.DLL", &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  Bytes block(size);
  ASSERT_TRUE(GetFileVersionInfo("C:\\TIVOR\\TVDM.DLL", 0, size, block.data()));
  void* p = nullptr;
  UINT n = 0;
  ASSERT_TRUE(VerQueryValue(block.data(), "\\", &p, &n));
  ASSERT_EQ(n, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  // The high half is 1 and the low half 12 (0x0C), from version 1.12.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x0001000Cu);
  EXPECT_EQ(fixed->dwFileVersionLS, 201u);
  EXPECT_EQ(fixed->dwFileType, DWORD(VFT_DLL));
  ASSERT_TRUE(VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &p, &n));
  EXPECT_EQ(n, 4u);
  // The value is two words, language then code page, low byte first: 0x09 and 0x04 make 0x409.
  EXPECT_EQ(static_cast<uint8_t*>(p)[0] | (static_cast<uint8_t*>(p)[1] << 8), 0x409);
  ASSERT_TRUE(VerQueryValue(block.data(), "\\StringFileInfo\\040904E4\\FileVersion", &p, &n));
  EXPECT_STREQ(static_cast<const char*>(p), "1.12.0.201");
  // The block holds a single string, FileVersion, so a query for another name in the same table
  // has to fail.
  EXPECT_FALSE(VerQueryValue(block.data(), "\\StringFileInfo\\040904E4\\ProductName", &p, &n));

  // Files without a block, a missing file, and VER.DLL's own.
  Write("c/TIVOR/SETUP.INF", Bytes{'[', ']'});
  EXPECT_EQ(GetFileVersionInfoSize("C:\\TIVOR\\SETUP.INF", &handle), 0u);
  EXPECT_EQ(GetFileVersionInfoSize("C:\\TIVOR\\NONE.DLL", &handle), 0u);
  // No VER.DLL was written to the drives, and the name has no path, yet a block is expected.
  size = GetFileVersionInfoSize("VER.DLL", &handle);
  ASSERT_GT(size, 0u);
  block.assign(size, 0);
  ASSERT_TRUE(GetFileVersionInfo("VER.DLL", 0, size, block.data()));
  ASSERT_TRUE(VerQueryValue(block.data(), "\\", &p, &n));
  fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
  // 0x0003000A is 3.10, and with the 103 below the product version reads 3.10.0.103.
  EXPECT_EQ(fixed->dwProductVersionMS, 0x0003000Au);
  EXPECT_EQ(fixed->dwProductVersionLS, 103u);
}

TEST_F(VerTest, VerFindFileSaysWhereTheFileIsAndWhereItGoes) {
  Write("c/WINDOWS/SYSTEM/CTL3D.DLL", ModuleFile(VersionBlock(2, 0, 0, 1)));
  Write("c/WINDOWS/TIVOR.EXE", Bytes{1});
  struct Case {
    const char* name;
    UINT flags;
    const char* cur;
    const char* dest;
    UINT result;
  };
  // A shared file belongs in the system folder, where it already is. TIVOR.EXE lies in the Windows
  // folder but is meant for C:\TIVOR, which sets VFF_CURNEDEST. NEW.DLL is nowhere, so its current
  // folder is empty and no flag is set.
  const Case kCases[] = {
      {"CTL3D.DLL", VFFF_ISSHAREDFILE, "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS\\SYSTEM", 0},
      {"TIVOR.EXE", 0, "C:\\WINDOWS", "C:\\TIVOR", VFF_CURNEDEST},
      {"NEW.DLL", 0, "", "C:\\TIVOR", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Both buffers start as "x", so an expected empty string has to be written by the call and
    // cannot be left over.
    char cur[64] = "x", dest[64] = "x";
    UINT curLen = sizeof cur, destLen = sizeof dest;
    EXPECT_EQ(VerFindFile(c.flags, c.name, "C:\\WINDOWS", "C:\\TIVOR", cur, &curLen, dest, &destLen), c.result);
    EXPECT_STREQ(cur, c.cur);
    EXPECT_STREQ(dest, c.dest);
  }
  // The name is in lower case while the call below uses upper case, so the match must ignore case.
  setenv("TIVOR_VER_INUSE", "tivor.exe", 1);
  platform::config::Reload();
  // Four bytes cannot hold "C:\TIVOR", which takes 8 characters and a NUL. That is the 9 expected
  // in destLen, and the flag for it is added to the other two.
  char cur[64], dest[4];
  UINT curLen = sizeof cur, destLen = sizeof dest;
  EXPECT_EQ(VerFindFile(0, "TIVOR.EXE", "C:\\WINDOWS", "C:\\TIVOR", cur, &curLen, dest, &destLen),
            UINT(VFF_CURNEDEST | VFF_FILEINUSE | VFF_BUFFTOOSMALL));
  EXPECT_EQ(destLen, 9u) << "the length it needs";
}

TEST_F(VerTest, VerInstallFileRefusesAnOlderSourceUnlessForced) {
  struct Case {
    const char* name;
    Bytes installed;  // empty: nothing there yet
    UINT flags;
    DWORD result;
    bool replaced;
  };
  // The source is version 1.12 in each case; the cases differ in what is installed and in the
  // flags.
  Bytes v12 = ModuleFile(VersionBlock(1, 12, 0, 0));
  // An equal version counts as old too, so reinstalling the same file needs force. In the language
  // and file type cases the installed copy is older (1.11), so the mismatch alone causes the
  // refusal.
  const Case kCases[] = {
      {"nothing there", {}, 0, 0, true},
      {"an older one there", ModuleFile(VersionBlock(1, 11, 0, 0)), 0, 0, true},
      {"the same version", v12, 0, VIF_SRCOLD | VIF_TEMPFILE, false},
      {"a newer one there", ModuleFile(VersionBlock(1, 13, 0, 0)), 0, VIF_SRCOLD | VIF_TEMPFILE, false},
      {"another language", ModuleFile(VersionBlock(1, 11, 0, 0, 2, 0x407)), 0,
       VIF_DIFFLANG | VIF_MISMATCH | VIF_TEMPFILE, false},
      {"another file type", ModuleFile(VersionBlock(1, 11, 0, 0, 1)), 0, VIF_DIFFTYPE | VIF_MISMATCH | VIF_TEMPFILE,
       false},
      {"a newer one, forced", ModuleFile(VersionBlock(1, 13, 0, 0)), VIFF_FORCEINSTALL, 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case keeps an earlier temporary file out of the way, so the name
    // expected below stays ~VER0000.TMP and the count of entries holds.
    std::filesystem::remove_all(dir_ + "/c/TIVOR");
    std::filesystem::create_directories(dir_ + "/c/TIVOR");
    // The distribution keeps the name and is compressed in place.
    Write("a/TVDM.DLL", platform::ver::Compress(v12, 'L'));
    ::chmod((dir_ + "/a/TVDM.DLL").c_str(), 0755);
    if (!c.installed.empty()) Write("c/TIVOR/TVDM.DLL", c.installed);
    char tmp[32] = "";
    UINT tmpLen = sizeof tmp;
    // The current folder is empty here, so no old copy elsewhere comes into play.
    DWORD r = VerInstallFile(c.flags, "TVDM.DLL", "TVDM.DLL", "A:\\", "C:\\TIVOR", "", tmp, &tmpLen);
    EXPECT_EQ(r, c.result);
    // The source was compressed, so equality with v12 also proves that it was expanded. After a
    // refusal the installed file must be unchanged.
    EXPECT_EQ(Read("c/TIVOR/TVDM.DLL"), c.replaced ? v12 : c.installed);
    if (c.replaced) {
      struct stat st {};
      ::stat((dir_ + "/c/TIVOR/TVDM.DLL").c_str(), &st);
      // 0755 was set on the file in A:, so the mode has to travel with the contents.
      EXPECT_EQ(st.st_mode & 0777, 0755u) << "the program stays runnable";
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ + "/c/TIVOR"), {}), 1) << "no temporary left";
    } else {
      EXPECT_STREQ(tmp, "~VER0000.TMP");
      EXPECT_TRUE(Has(std::string("c/TIVOR/") + tmp));
      // Installing the kept temporary file by force finishes the job.
      tmpLen = sizeof tmp;
      // The temporary file is now the source, in the same folder as the target, and tmp serves
      // both as source name and as output buffer. Force is needed because the reason for the
      // refusal still holds.
      EXPECT_EQ(VerInstallFile(VIFF_FORCEINSTALL, tmp, "TVDM.DLL", "C:\\TIVOR", "C:\\TIVOR", "", tmp, &tmpLen), 0u);
      EXPECT_EQ(Read("c/TIVOR/TVDM.DLL"), v12);
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ + "/c/TIVOR"), {}), 1)
          << "the temporary became the file";
    }
  }
}

TEST_F(VerTest, VerInstallFileReportsWhatStopsIt) {
  Bytes v12 = ModuleFile(VersionBlock(1, 12, 0, 0));
  Write("a/TVDM.DLL", v12);
  char tmp[32] = "";
  UINT tmpLen = sizeof tmp;
  EXPECT_EQ(VerInstallFile(0, "NONE.DLL", "NONE.DLL", "A:\\", "C:\\TIVOR", "", tmp, &tmpLen), DWORD(VIF_CANNOTREADSRC));
  Bytes packed = platform::ver::Compress(v12, 'L');
  // The first 40 bytes keep the start of the compressed file but lose the rest of its data.
  Write("a/BAD.DLL", Bytes(packed.begin(), packed.begin() + 40));
  EXPECT_EQ(VerInstallFile(0, "BAD.DLL", "BAD.DLL", "A:\\", "C:\\TIVOR", "", tmp, &tmpLen), DWORD(VIF_CANNOTREADSRC))
      << "a damaged compressed file";

  // The installed version is 1.1, older than the source, so the version cannot be what stops the
  // calls below.
  Write("c/TIVOR/TVDM.DLL", ModuleFile(VersionBlock(1, 1, 0, 0)));
  ::chmod((dir_ + "/c/TIVOR/TVDM.DLL").c_str(), 0444);
  // A superuser may write to a file of mode 0444, so the check is skipped where the protection has
  // no effect.
  if (::access((dir_ + "/c/TIVOR/TVDM.DLL").c_str(), W_OK) != 0) {
    tmpLen = sizeof tmp;
    // The buffer is emptied so that a name from an earlier call is not taken for this one's; the
    // file it names is removed afterwards.
    tmp[0] = 0;
    EXPECT_EQ(VerInstallFile(0, "TVDM.DLL", "TVDM.DLL", "A:\\", "C:\\TIVOR", "", tmp, &tmpLen),
              DWORD(VIF_WRITEPROT | VIF_TEMPFILE));
    std::filesystem::remove(dir_ + "/c/TIVOR/" + tmp);
  }
  ::chmod((dir_ + "/c/TIVOR/TVDM.DLL").c_str(), 0644);
  setenv("TIVOR_VER_INUSE", "TVDM.DLL", 1);
  platform::config::Reload();
  tmpLen = sizeof tmp;
  tmp[0] = 0;
  EXPECT_EQ(VerInstallFile(0, "TVDM.DLL", "TVDM.DLL", "A:\\", "C:\\TIVOR", "", tmp, &tmpLen),
            DWORD(VIF_FILEINUSE | VIF_TEMPFILE));
  // The in-use mark has to go before the last case, which installs the same name and expects 0.
  unsetenv("TIVOR_VER_INUSE");
  platform::config::Reload();

  // The old copy elsewhere goes once the new one is in place.
  std::filesystem::remove(dir_ + "/c/TIVOR/" + tmp);
  std::filesystem::remove(dir_ + "/c/TIVOR/TVDM.DLL");
  // The old copy now lies in the Windows folder, which is passed as the current folder, while
  // C:\TIVOR holds none.
  Write("c/WINDOWS/TVDM.DLL", ModuleFile(VersionBlock(1, 1, 0, 0)));
  tmpLen = sizeof tmp;
  tmp[0] = 0;
  EXPECT_EQ(VerInstallFile(0, "TVDM.DLL", "TVDM.DLL", "A:\\", "C:\\TIVOR", "C:\\WINDOWS", tmp, &tmpLen), 0u);
  EXPECT_EQ(Read("c/TIVOR/TVDM.DLL"), v12);
  EXPECT_FALSE(Has("c/WINDOWS/TVDM.DLL"));
}

}  // namespace
