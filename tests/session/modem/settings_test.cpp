// ReadCommsSettings and the modems.ini sections over the platform's profile files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "session/commsettings.h"
#include "platform/core/config.h"
#include "platform/dos/dos.h"
#include "msgbase/intl.h"
#include "tests/doubles/linekit.h"
#include <windows.h>
#include "win/profile.h"

namespace {

// Reads and writes real profile files, but on a drive C that is a new temporary directory for each
// test, so every test starts with no settings. Both the configuration and the DOS layer are reset
// after the variable changes, on the way in and on the way out.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TIVOR_DRIVE_C", dir_.Path().c_str(), 1);
    platform::config::Reload();
    platform::dos::ResetForTests();
    std::strcpy(szIniFile, "TIVOR.INI");
  }
  void TearDown() override {
    unsetenv("TIVOR_DRIVE_C");
    platform::config::Reload();
    platform::dos::ResetForTests();
  }
  // A null value deletes the key, as the Windows profile call does.
  void Set(const char* key, const char* value) { WritePrivateProfileString("Settings", key, value, szIniFile); }
  std::string Get(const char* key, const char* file = nullptr, const char* section = "Settings") {
    char buf[256];
    // The default text tells a key that is absent from one that is present but empty; the
    // conversion tests depend on that.
    GetPrivateProfileString(section, key, "<missing>", buf, sizeof buf, file ? file : szIniFile);
    return buf;
  }
  linekit::TempDir dir_;
};

}  // namespace

TEST_F(Settings, DefaultsWhenNothingIsSet) {
  ReadCommsSettings();
  EXPECT_STREQ(szCommPort, "");
  EXPECT_EQ(wBaudRate, 2400);
  EXPECT_EQ(nRecent, 100);
  EXPECT_EQ(fGetParList, 100);
  EXPECT_EQ(nDialType, 1);
  EXPECT_TRUE(fCarrierDetect);
  EXPECT_TRUE(fCtsDetect);
  EXPECT_TRUE(fInternalComms);
  EXPECT_TRUE(fLogConnection);
  EXPECT_TRUE(fCcToSender);
  EXPECT_FALSE(fArcScratch);
  EXPECT_FALSE(fUsenet);
  EXPECT_TRUE(fStripUsenetHeaders);
  EXPECT_EQ(nDefaultTimeout, 30);
  EXPECT_STREQ(szModemName, "Generic");
  EXPECT_STREQ(szModemInit, "ATZ") << "the default's ^M goes: the suffix is added when sent";
  EXPECT_STREQ(szModemReset, "ATZ");
  EXPECT_STREQ(szModemSuffix, "^M");
  EXPECT_STREQ(szLineBusy, "BUSY");
  EXPECT_STREQ(szConnectFail, "NO CARRIER");
  EXPECT_STREQ(szPhoneScript[0], "CONNECT.SCR");
  // With no phone keys, the first entry is filled with the default script and number and the
  // second stays empty.
  EXPECT_STREQ(szPhoneNumber[0], szDefaultServiceNumber);
  EXPECT_EQ(szPhoneNumber[1][0], 0);
  ASSERT_EQ(nUsenetHeaders, 2);
  EXPECT_STREQ(aUsenetHeaders[0].szName, "X-News-Software");
  EXPECT_STREQ(aUsenetHeaders[0].szValue, "Tivor");
  EXPECT_STREQ(aUsenetHeaders[1].szName, "Organization");
}

TEST_F(Settings, ValuesAsTheyAreRead) {
  struct Case {
    const char* key;
    const char* value;
    const char* port;
    int timeout;
  };
  // 9999 and 0 are taken as they stand, while 30000 falls back to the default of 30 and is not cut
  // down to some limit.
  const Case cases[] = {
      {"chardelay", "30000", "", 30},
      {"chardelay", "9999", "", 9999},
      {"chardelay", "0", "", 0},
  };
  for (auto& c : cases) {
    Set(c.key, c.value);
    ReadCommsSettings();
    EXPECT_EQ(nDefaultTimeout, c.timeout) << c.value;
  }
  struct Port {
    const char* value;
    const char* port;
  };
  // A name this long gives an empty port, not a shortened one; an ordinary name only loses its
  // trailing colon, as COM2: does.
  const std::string tooLong(200, 'P');
  const Port ports[] = {
      {"COM2:", "COM2"}, {"TELNET", "TELNET"}, {"LINEFORTHEMODEM", "LINEFORTHEMODEM"}, {tooLong.c_str(), ""}};
  for (auto& p : ports) {
    Set("port", p.value);
    ReadCommsSettings();
    EXPECT_STREQ(szCommPort, p.port) << p.value;
  }
  Set("dtr", "0");
  Set("dialtype", "0");
  Set("baud", "57600");
  ReadCommsSettings();
  EXPECT_FALSE(fCarrierDetect);
  EXPECT_EQ(nDialType, 0);
  // 57600 does not fit a signed 16-bit number, where it would read as -7936, so this also checks
  // that the rate is kept unsigned.
  EXPECT_EQ(wBaudRate, 57600);
}

// The script ends at the first space and the run of spaces after it is skipped. Later spaces
// belong to the number, so "THIRD.SCR   555 1234" gives "555 1234".
TEST_F(Settings, PhoneEntries) {
  Set("phone1", "CONNECT.SCR 0123");
  Set("phone2", "ONLYSCRIPT");
  Set("phone3", "THIRD.SCR   555 1234");
  ReadCommsSettings();
  EXPECT_STREQ(szPhoneScript[0], "CONNECT.SCR");
  EXPECT_STREQ(szPhoneNumber[0], "0123");
  EXPECT_STREQ(szPhoneScript[1], "ONLYSCRIPT");
  EXPECT_STREQ(szPhoneNumber[1], "");
  EXPECT_STREQ(szPhoneScript[2], "THIRD.SCR");
  EXPECT_STREQ(szPhoneNumber[2], "555 1234");
  // Reading stops at the first missing key.
  WritePrivateProfileString("Settings", "phone2", nullptr, szIniFile);
  ReadCommsSettings();
  EXPECT_STREQ(szPhoneNumber[0], "0123");
  EXPECT_EQ(szPhoneScript[1][0], 0);
  // phone3 is still in the file, but it lies behind the gap; the entry from the earlier read has
  // to be cleared as well.
  EXPECT_EQ(szPhoneScript[2][0], 0);
}

// The old phone and connectscript keys are joined into phone1 and then deleted. Their absence is
// what makes a second read leave phone1 as it is.
TEST_F(Settings, OldKeysAreConvertedOnce) {
  Set("phone", "5551234");
  Set("connectscript", "MY.SCR");
  ReadCommsSettings();
  EXPECT_STREQ(szPhoneScript[0], "MY.SCR");
  EXPECT_STREQ(szPhoneNumber[0], "5551234");
  EXPECT_EQ(Get("phone1"), "MY.SCR 5551234");
  EXPECT_EQ(Get("phone"), "<missing>");
  EXPECT_EQ(Get("connectscript"), "<missing>");
  ReadCommsSettings();
  EXPECT_EQ(Get("phone1"), "MY.SCR 5551234");

  // The old prefix goes in front of the five commands, once.
  Set("prefix", "AT&F");
  Set("reset", "ATZ");
  Set("initialise", "E1^M");
  ReadCommsSettings();
  EXPECT_STREQ(szModemReset, "AT&FATZ");
  EXPECT_STREQ(szDialTone, "AT&FATDT");
  // "E1^M" loses its ending and gains the prefix, giving "AT&FE1".
  EXPECT_STREQ(szModemInit, "AT&FE1");
  EXPECT_STREQ(szModemSuffix, "^M") << "the suffix gets no prefix";
  EXPECT_EQ(Get("prefix"), "<missing>");
  EXPECT_EQ(Get("reset"), "AT&FATZ");
  EXPECT_EQ(Get("modem"), "Generic");
  // The prefix key is gone by now; had it stayed, this read would produce "AT&FAT&FATZ".
  ReadCommsSettings();
  EXPECT_STREQ(szModemReset, "AT&FATZ");

  // A caret and M alone is kept.
  Set("initialise", "^M");
  ReadCommsSettings();
  EXPECT_STREQ(szModemInit, "^M");
}

// The split is at the first colon only: the value keeps its leading space and later colons, and a
// line without a colon becomes a name with an empty value. The count of 2 shows that configured
// headers replace the two defaults instead of adding to them.
TEST_F(Settings, UsenetHeaders) {
  Set("uheader1", "X-Test: a value: with colon");
  Set("uheader2", "NoColon");
  ReadCommsSettings();
  ASSERT_EQ(nUsenetHeaders, 2);
  EXPECT_STREQ(aUsenetHeaders[0].szName, "X-Test");
  EXPECT_STREQ(aUsenetHeaders[0].szValue, " a value: with colon");
  EXPECT_STREQ(aUsenetHeaders[1].szName, "NoColon");
  EXPECT_STREQ(aUsenetHeaders[1].szValue, "");
}

TEST_F(Settings, ModemSectionsKeepOnlyWhatDiffersFromTheDefaults) {
  ReadModemSection("No Such Modem");
  // An unknown section yields the defaults, and here the ^M is kept, unlike after
  // ReadCommsSettings.
  EXPECT_STREQ(szModemInit, "ATZ^M");
  EXPECT_STREQ(szHangUpCmd, "ATH");
  std::strcpy(szHangUpCmd, "ATH0");
  std::strcpy(szModemAck, "ok");  // the default in another case
  WriteModemSection("Acme 2400");
  EXPECT_EQ(Get("Hang Up", szModemsIni, "Acme 2400"), "ATH0");
  // The comparison with the default ignores case, so "ok" counts as unchanged and is not written.
  EXPECT_EQ(Get("Modem Acknowledge", szModemsIni, "Acme 2400"), "<missing>");
  EXPECT_EQ(Get("Initialise", szModemsIni, "Acme 2400"), "<missing>");
  // Spoils the value in memory, so that only the stored section can bring ATH0 back.
  std::strcpy(szHangUpCmd, "X");
  ReadModemSection("Acme 2400");
  EXPECT_STREQ(szHangUpCmd, "ATH0");
  // Nothing was stored for this key, so reading gives the default's own spelling and not the "ok"
  // set above.
  EXPECT_STREQ(szModemAck, "OK");
}

TEST_F(Settings, ProbeCommPortTakesTheFirstComPortThatOpens) {
  linekit::SocatPair pair(dir_.Path());
  ASSERT_TRUE(pair.Ok());
  // COM1 is listed but leads nowhere, while COM4 and COM7 are the two ends of a socat pair and can
  // both be opened.
  setenv("TIVOR_PORTS_COM1", (dir_.Path() + "/no-such-device").c_str(), 1);
  setenv("TIVOR_PORTS_COM4", pair.A().c_str(), 1);
  setenv("TIVOR_PORTS_COM7", pair.B().c_str(), 1);
  platform::config::Reload();
  // Filled beforehand to show that a probe that finds nothing empties the buffer.
  char szPort[COMMPORT_NAME] = "junk";
  ProbeCommPort(szPort, sizeof szPort);
  EXPECT_STREQ(szPort, "") << "no ports in WIN.INI";
  // LPT1: is passed over as it is not a COM port. COM7 would open too, but com4 is listed before
  // it, and it is returned as spelt in the file, without the colon.
  WriteProfileString("ports", "LPT1:", "");
  WriteProfileString("ports", "COM1:", "9600,n,8,1,x");
  WriteProfileString("ports", "com4:", "9600,n,8,1,x");
  WriteProfileString("ports", "COM7:", "9600,n,8,1,x");
  ProbeCommPort(szPort, sizeof szPort);
  EXPECT_STREQ(szPort, "com4") << "COM1 does not open; COM4 has CTS";
  // The fixture's TearDown only clears the drive setting, so the port variables are removed here.
  for (const char* v : {"TIVOR_PORTS_COM1", "TIVOR_PORTS_COM4", "TIVOR_PORTS_COM7"}) unsetenv(v);
  platform::config::Reload();
}
