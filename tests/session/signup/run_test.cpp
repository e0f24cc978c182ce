// Whole sign-ups against the service double over "TELNET": the wizard completed,
// the registration dialogue, the prices and terms, the completion pages, and the
// ways a try fails.
#include "signup_fixture.h"

#include "platform/comm/comm_internal.h"
#include "platform/core/clock.h"
#include "session/upcalls.h"

namespace {

using signuptest::answers;
using signuptest::boxes;
using signuptest::SignUpTest;

// Runs SignUpNewUser from the wizard to the end of the call and compares what the user was shown,
// what the service double logged and what is left in the globals and the INI file. The call is
// modal, so a test prepares everything first: StartService launches the double and sets its port,
// answers holds the replies to message boxes, and Script queues a handler for each expected
// dialog. The handlers run inside the call and store what they see in the fixture's members. Said
// then picks lines from the double's log.
const char kCard[] = "4111111111111111";

class SignUpRun : public SignUpTest {
 protected:
  void SetUp() override {
    // The base goes first: it points szIniFile at the temporary drive, where the two settings
    // below are written, and empties the record that FillRecord then fills. The login and password
    // match the "signup zud parvy4" line that the scenarios give the double.
    SignUpTest::SetUp();
    WritePrivateProfileString("Settings", "signup_login", "zud", szIniFile);
    WritePrivateProfileString("Settings", "signup_password", "parvy4", szIniFile);
    FillRecord();
  }
  // Leaves szWantedNickname and szSpecialCode alone; empty, as the base leaves them, they make the
  // sign-up keep the offered nickname and say it has no code. A finished run clears the card,
  // address and password, so a second run in one test needs this call again.
  static void FillRecord() {
    std::strcpy(szRegName, "Jo Smith");
    std::strcpy(szRegAddress1, "1 High Street");
    std::strcpy(szRegAddress2, "Kingston");
    std::strcpy(szRegAddress3, "Surrey");
    std::strcpy(szRegPhone, "0181 555 0100");
    wCardType = CARD_VISA;
    std::strcpy(szCardNumber, kCard);
    std::strcpy(szCardExpiry, "12/38");
    std::strcpy(szCardOwner, "J SMITH");
    std::strcpy(szRegPassword, "tulip7");
  }

  // The dialogs of one sign-up, answered in turn: the wizard (every page as the
  // record fills it, then Continue), the prices, the terms, the completion pages.
  void Script(testkit::ModalScript& script, bool agreePrices = true, bool agreeTerms = true) {
    // Each handler runs in a dialog's own message loop, after Script has returned, so the two
    // flags are captured by value. SendMessage returns only when the page has handled the button:
    // twelve times Next leads from page 0 to page 12, where Continue ends the wizard.
    script.Then(MSGF_DIALOGBOX, [this] {
      HWND w = GetActiveWindow();
      wizardCaption = Caption(w);
      for (int i = 0; i < 12; ++i) SendMessage(w, WM_COMMAND, IDC_SU_NEXT, 0);
      SendMessage(w, WM_COMMAND, IDC_SU_CONTINUE, 0);
      return 0;
    });
    script.Then(MSGF_DIALOGBOX, [this, agreePrices] {
      HWND w = GetActiveWindow();
      shown.push_back(Caption(w) + ": " + Text(GetDlgItem(w, IDC_SU_TEXT)));
      if (pictures) ExpectGolden(w, "run_prices");
      if (print) SendMessage(w, WM_COMMAND, IDC_SU_PRINT, 0);
      SendMessage(w, WM_COMMAND, agreePrices ? IDOK : IDCANCEL, 0);
      return 0;
    });
    if (!agreePrices) return;
    script.Then(MSGF_DIALOGBOX, [this, agreeTerms] {
      HWND w = GetActiveWindow();
      shown.push_back(Caption(w) + ": " + Text(GetDlgItem(w, IDC_SU_TEXT)));
      SendMessage(w, WM_COMMAND, agreeTerms ? IDOK : IDCANCEL, 0);
      return 0;
    });
    if (!agreeTerms) return;
    for (int i = 0; i < 2; ++i)
      script.Then(MSGF_DIALOGBOX, [this, i] {
        HWND w = GetActiveWindow();
        if (pictures) ExpectGolden(w, i == 0 ? "run_complete" : "run_welcome");
        // Reduces a page to one string: "taken jsmith" when a control says the nickname is taken,
        // "new jsmith" when one speaks of the account, otherwise the caption, as with
        // "Registration Complete". The nickname is read while the dialog is still open.
        completion.push_back(AllText(w).find("already taken") != std::string::npos ? "taken " + Item(w, IDC_SU_NEWNICK)
                             : AllText(w).find("Your Vab account") != std::string::npos
                                 ? "new " + Item(w, IDC_SU_NEWNICK)
                                 : Caption(w));
        SendMessage(w, WM_COMMAND, IDOK, 0);
        return 0;
      });
  }
  static std::string Text(HWND h) {
    std::string t(size_t(GetWindowTextLength(h)) + 1, '\0');
    GetWindowText(h, t.data(), int(t.size()));
    t.resize(std::strlen(t.c_str()));
    return t;
  }
  // The texts of the window's controls.
  static std::string AllText(HWND w) {
    std::string all;
    // Visits the direct children only. Caption returns at most 99 characters of each, so a phrase
    // sought in the result has to stand within the first 99 of a single control.
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) all += Caption(c) + "\n";
    return all;
  }
  static std::string Caption(HWND w) {
    char sz[100] = {};
    GetWindowText(w, sz, sizeof sz);
    return sz;
  }
  // The service's log lines that start with text.
  std::vector<std::string> Said(const std::string& text) {
    std::vector<std::string> v;
    // ServiceLog waits for the double to finish its line, so call this after SignUpNewUser has
    // returned. The match is by prefix: "account" finds "signup: account jsmith" but not "signup:
    // answer account-password parvy4". The 8 characters of "signup: " are cut off.
    std::istringstream in(ServiceLog());
    for (std::string line; std::getline(in, line);)
      if (line.rfind("signup: " + text, 0) == 0) v.push_back(line.substr(8));
    return v;
  }
  // Nothing of the card or the password reached the terminal or any file.
  void ExpectNothingKept() {
    // The files include TIVOR.INI, which may hold the sign-up login's own password parvy4; what is
    // sought is the user's card number and chosen password. szRegName is not checked, because it
    // is meant to stay for the next sign-up.
    std::string files = AllFiles();
    for (const char* secret : {kCard, "tulip7"}) {
      EXPECT_EQ(g_terminalText.find(secret), std::string::npos) << secret;
      EXPECT_EQ(files.find(secret), std::string::npos) << secret;
    }
    EXPECT_EQ(g_terminalText, "") << "the sign-up shows nothing of the line";
    EXPECT_STREQ(szCardNumber, "");
    EXPECT_STREQ(szCardExpiry, "");
    EXPECT_STREQ(szRegAddress1, "");
    EXPECT_STREQ(szRegPassword, "");
    EXPECT_EQ(wCardType, CARD_NONE);
  }

  std::string wizardCaption;
  std::vector<std::string> shown, completion;
  // Read when a dialog opens, not when Script queues its handler, so a test may set them at any
  // point before SignUpNewUser.
  bool pictures = false, print = false;
};

TEST_F(SignUpRun, ASignUpOpensTheAccountAndTheProgramTakesItsNickname) {
  ASSERT_NE(StartService("signup zud parvy4\nsignup-offer jsmith\nsignup-pages 3\n"), 0);
  answers = {IDYES};  // the network link's warning
  pictures = true;
  testkit::ModalScript script;
  Script(script);
  // A result of 1 does not mean that an account exists: a refused card, declined prices and a
  // declined warning give 1 as well. Success shows in szNickname, which otherwise stays "new".
  EXPECT_EQ(SignUpNewUser(hwndFrame), 1);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(wizardCaption, "New User Registration");
  // Only the warning about the network link was asked.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].first.find("unencrypted"), std::string::npos) << boxes[0].first;

  EXPECT_STREQ(szNickname, "jsmith");
  EXPECT_STREQ(szPassword, "tulip7");
  EXPECT_STREQ(szWantedNickname, "jsmith");
  EXPECT_EQ(Ini("newquick"), "(none)") << "deleted once the account is open";
  EXPECT_EQ(Ini("port"), "TELNET") << "the modem page stored its settings";
  ASSERT_EQ(completion.size(), 2u);
  EXPECT_EQ(completion[0], "new jsmith");
  EXPECT_EQ(completion[1], "Registration Complete");

  // The service got every answer in its place.
  auto answered = Said("answer ");
  // The lists are compared whole, so an extra, missing or misplaced answer fails. "keep-nickname
  // y" and "has-code n" follow from the empty szWantedNickname and szSpecialCode, "card-type V"
  // from CARD_VISA, and an entry that ends in a blank is an answer without text.
  std::vector<std::string> want = {"answer registration newquick",
                                   "answer account-password parvy4",
                                   "answer name Jo Smith",
                                   "answer keep-nickname y",
                                   "answer password tulip7",
                                   "answer password-again tulip7",
                                   "answer address-1 1 High Street",
                                   "answer address-2 Kingston",
                                   "answer address-3 Surrey",
                                   "answer phone 0181 555 0100",
                                   "answer card-type V",
                                   std::string("answer card-number ") + kCard,
                                   "answer card-owner J SMITH",
                                   "answer card-expiry 12/38",
                                   "answer has-code n",
                                   "answer return ",
                                   "answer create y",
                                   "answer join-tivornews ",
                                   "answer topic quit"};
  EXPECT_EQ(answered, want);
  EXPECT_EQ(Said("account"), std::vector<std::string>{"account jsmith"});
  auto commands = Said("command ");
  // 2 + 7 * 3 + 2 = 25 commands: two to begin, seven groups of a join and two more, two to end.
  // The groups start at 2, 5, 8 and so on, so the seventh join is at 2 + 6 * 3 = 20 and "bye" at
  // 24. ASSERT stops the test before the indexes below could run past the end.
  ASSERT_EQ(commands.size(), 2u + 7 * 3 + 2);
  EXPECT_EQ(commands[0], "command resi learn");
  EXPECT_EQ(commands[2], "command join vab/manual");
  EXPECT_EQ(commands[3], "command hea skip to last");
  EXPECT_EQ(commands[4], "command hea skip back 30");
  EXPECT_EQ(commands[20], "command join vab/5problems");
  EXPECT_EQ(commands.back(), "command bye");
  EXPECT_EQ(Said("hangup").size(), 1u);

  // The prices came in three pages, without the "More ?" prompts or their erasure.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].rfind("Vab Pricing Information: ", 0), 0u);
  EXPECT_NE(shown[0].find("page 1:"), std::string::npos);
  EXPECT_NE(shown[0].find("page 3:"), std::string::npos);
  EXPECT_EQ(shown[0].find("More ?"), std::string::npos) << shown[0];
  EXPECT_EQ(shown[0].find('\b'), std::string::npos);
  EXPECT_EQ(shown[0].find("End Prices"), std::string::npos);
  EXPECT_EQ(shown[1].rfind("Vab Terms and Conditions: ", 0), 0u);
  EXPECT_NE(shown[1].find("3. Either side"), std::string::npos) << shown[1];
  EXPECT_EQ(shown[1].find("End T&C"), std::string::npos);
  ExpectNothingKept();
  EXPECT_EQ(idSessionPort, -1) << "the port is closed";
  EXPECT_EQ(wOnline, ONLINE_IDLE);
}

TEST_F(SignUpRun, ATakenNicknameIsReplacedByTheOneTheServiceOffers) {
  ASSERT_NE(StartService("signup zud parvy4\nsignup-offer jsmith\nsignup-taken jo\n"), 0);
  // The double treats jo as taken, so the nickname prompt is answered twice, first with jo and
  // then with the offered jsmith.
  std::strcpy(szWantedNickname, "jo");
  answers = {IDYES};
  testkit::ModalScript script;
  Script(script);
  EXPECT_EQ(SignUpNewUser(hwndFrame), 1);
  EXPECT_TRUE(script.Done());
  EXPECT_STREQ(szNickname, "jsmith");
  EXPECT_STREQ(szWantedNickname, "jsmith");
  EXPECT_EQ(Said("answer nickname "), (std::vector<std::string>{"answer nickname jo", "answer nickname jsmith"}));
  EXPECT_EQ(Said("account"), std::vector<std::string>{"account jsmith"});
  ASSERT_EQ(completion.size(), 2u);
  EXPECT_EQ(completion[0], "taken jsmith") << "the page for the service's nickname";
}

TEST_F(SignUpRun, AWantedNicknameThatIsFreeIsTaken) {
  ASSERT_NE(StartService("signup zud parvy4\nsignup-offer jsmith\nsignup-code SPRING\n"), 0);
  std::strcpy(szWantedNickname, "jo_s");
  std::strcpy(szSpecialCode, "SPRING");
  answers = {IDYES};
  testkit::ModalScript script;
  Script(script);
  EXPECT_EQ(SignUpNewUser(hwndFrame), 1);
  EXPECT_STREQ(szNickname, "jo_s");
  EXPECT_EQ(Said("answer code"), std::vector<std::string>{"answer code SPRING"});
  EXPECT_EQ(Said("account"), std::vector<std::string>{"account jo_s"});
  ASSERT_EQ(completion.size(), 2u);
  EXPECT_EQ(completion[0], "new jo_s");
}

// A try that fails offers another; giving up leaves the user "new", with no
// account and none of the answers kept.
TEST_F(SignUpRun, ARefusedCardOrADroppedLineEndsTheTryAndGivingUpKeepsTheUserNew) {
  struct Case {
    const char* scenario;
    const char* closedAt;
  } const cases[] = {
      {"signup-refuse-card\n", "closed at card"},
      {"signup-drop address\n", "closed at address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    // The case before has cleared the card, address and password, and boxes and completion still
    // hold its results, so all are set afresh.
    FillRecord();
    boxes.clear();
    completion.clear();
    ASSERT_NE(StartService(std::string("signup zud parvy4\n") + c.scenario), 0);
    answers = {IDYES, IDCANCEL};  // the warning; then no second try
    testkit::ModalScript script;
    Script(script);
    EXPECT_EQ(SignUpNewUser(hwndFrame), 1) << "the wizard was completed";
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].first, "A communications error has occurred.");
    // The low four bits of a message box style are its buttons; the icon lies above them. For
    // instance 0x35 & 0x0F is 5, MB_RETRYCANCEL.
    EXPECT_EQ(boxes[1].second & 0x0F, UINT(MB_RETRYCANCEL));
    EXPECT_EQ(Said("closed"), std::vector<std::string>{c.closedAt});
    EXPECT_TRUE(Said("account").empty());
    EXPECT_STREQ(szNickname, "new");
    EXPECT_STREQ(szPassword, "") << "the password of before";
    EXPECT_EQ(Ini("newquick"), "(none)");
    EXPECT_TRUE(completion.empty());
    ExpectNothingKept();
    EXPECT_EQ(idSessionPort, -1);
    service.Stop();
  }
}

// A nickname that could not be used in a command or a setting is no nickname.
TEST_F(SignUpRun, AnOfferedNicknameWithForeignCharactersIsRefused) {
  // The semicolon is what IsValidOfferedNickname refuses. The try ends with a message of its own
  // instead of the communications error.
  ASSERT_NE(StartService("signup zud parvy4\nsignup-offer js;era\n"), 0);
  answers = {IDYES, IDCANCEL};
  testkit::ModalScript script;
  Script(script);
  EXPECT_EQ(SignUpNewUser(hwndFrame), 1);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].first, "Vab could not generate a nickname for you");
  EXPECT_EQ(boxes[1].second & 0x0F, UINT(MB_RETRYCANCEL));
  EXPECT_STREQ(szNickname, "new");
  EXPECT_EQ(Ini("newquick"), "(none)");
  EXPECT_TRUE(Said("answer keep-nickname").empty()) << "the line was left at the offer";
  EXPECT_TRUE(Said("account").empty());
}

TEST_F(SignUpRun, RetryAfterADropSignsUpWithTheSameAnswers) {
  // The first connection drops at the card; the second is served whole.
  ASSERT_NE(StartService("signup zud parvy4\nsignup-drop-first card\n", false), 0);
  answers = {IDYES, IDRETRY};
  testkit::ModalScript script;
  // The script holds each dialog once, although there are two connections: the retry reuses the
  // record without opening the wizard again. So the card and password have to outlast a failed try
  // and may be cleared only when the sign-up as a whole ends.
  Script(script);
  EXPECT_EQ(SignUpNewUser(hwndFrame), 1);
  EXPECT_TRUE(script.Done());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].first, "A communications error has occurred.");
  EXPECT_STREQ(szNickname, "jsmith");
  EXPECT_EQ(Said("closed"), std::vector<std::string>{"closed at card"});
  EXPECT_EQ(Said("answer card-number"), std::vector<std::string>{std::string("answer card-number ") + kCard})
      << "asked once: the first line dropped before";
  EXPECT_EQ(Said("answer name").size(), 2u) << "the second try answered from the start";
  EXPECT_EQ(Said("account"), std::vector<std::string>{"account jsmith"});
  ExpectNothingKept();
}

TEST_F(SignUpRun, DecliningThePricesIsACancelAndOffersToTryAgain) {
  ASSERT_NE(StartService("signup zud parvy4\n"), 0);
  answers = {IDYES, IDNO};
  testkit::ModalScript script;
  Script(script, false);
  EXPECT_EQ(SignUpNewUser(hwndFrame), 1);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].first, "Registration was cancelled by the user. Do you want to try again ?");
  // A try that the user ended asks Yes or No, while one that failed offers Retry or Cancel, so
  // another try starts with IDYES here and with IDRETRY there.
  EXPECT_EQ(boxes[1].second & 0x0F, UINT(MB_YESNO));
  EXPECT_STREQ(szNickname, "new");
  EXPECT_TRUE(Said("account").empty());
}

TEST_F(SignUpRun, OnTheNetworkLinkNothingIsSentWithoutTheUsersWord) {
  ASSERT_NE(StartService("signup zud parvy4\n"), 0);
  answers = {IDNO};
  testkit::ModalScript script;
  Script(script);
  EXPECT_EQ(SignUpNewUser(hwndFrame), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].first.find("unencrypted"), std::string::npos);
  EXPECT_STREQ(szNickname, "new");
  // Stopped first so that its output is complete. ServiceLog would not do here: without a
  // connection the "service: closed" line it waits for does not come, and the wait would run its
  // full five seconds.
  service.Stop();
  EXPECT_EQ(service.Output().find("service: connection"), std::string::npos) << "no connection was made";
  ExpectNothingKept();
}

TEST_F(SignUpRun, CancellingTheWizardOrAMissingLibraryOrAccountEndsBeforeAnyLine) {
  {
    testkit::ModalScript script;
    script.Then(MSGF_DIALOGBOX, [] {
      SendMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
      return 0;
    });
    EXPECT_EQ(SignUpNewUser(hwndFrame), 0);
    EXPECT_EQ(nSignUpPage, -1);
    EXPECT_STREQ(szCardNumber, "") << "cleared when the wizard is cancelled";
    EXPECT_STREQ(szRegName, "Jo Smith") << "the name stays for the next sign-up";
  }
  // A null value deletes the key. No script is alive for the next call, so a wizard would wait for
  // an answer for ever: the missing setting has to be found before the wizard opens.
  WritePrivateProfileString("Settings", "signup_password", nullptr, szIniFile);
  EXPECT_EQ(SignUpNewUser(hwndFrame), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].first.find("signup_password"), std::string::npos) << boxes[0].first;
  EXPECT_EQ(boxes[0].first.find("parvy4"), std::string::npos);
  boxes.clear();
  std::filesystem::remove(drive + "/TVREG100.DLL");
  // signup_password is still missing, yet the only message is about the library, so the library is
  // looked for first.
  EXPECT_EQ(SignUpNewUser(hwndFrame), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Cannot find library: TVREG100.DLL");
}

}  // namespace

namespace {

// A plain function pointer takes only a lambda without captures, and such a lambda cannot use the
// test's local variables; hence this list stands outside the test.
std::vector<std::string> printed;

// Print hands the text under the dialog's caption to the program's printing.
TEST_F(SignUpRun, PrintHandsThePricesToThePrinting) {
  ASSERT_NE(StartService("signup zud parvy4\n"), 0);
  printed.clear();
  SessionHost.lpfnPrintPlainText = [](HWND, LPCSTR title, LPCSTR text) {
    printed.push_back(std::string(title) + "|" + text);
    return TRUE;
  };
  answers = {IDYES};
  print = true;
  testkit::ModalScript script;
  Script(script);
  EXPECT_EQ(SignUpNewUser(hwndFrame), 1);
  SessionHost.lpfnPrintPlainText = nullptr;
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].rfind("Vab Pricing Information|", 0), 0u) << printed[0];
  EXPECT_NE(printed[0].find("page 2:"), std::string::npos) << printed[0];
}

// Stop in the progress box ends the try as the user's; Yes tries again.
TEST_F(SignUpRun, StopEndsTheTryAsTheUsersAndYesTriesAgain) {
  // The service is slow to answer the name: the user gives up waiting.
  ASSERT_NE(StartService("signup zud parvy4\nsignup-pause nickname 1500\n", false), 0);
  static int stops;
  stops = 0;
  // While the line is silent, the user presses Stop.
  platform::comm::SetIdleHook([](UINT) {
    // Stop is pressed once only; otherwise the hook would also stop the second try. PostMessage
    // leaves the click in the queue, to be handled when the sign-up next reads its messages and
    // not in the middle of the idle hook.
    if (stops) return;
    if (HWND h = FindWindow(nullptr, "Creating New Account")) {
      ++stops;
      PostMessage(h, WM_COMMAND, IDCANCEL, 0);
    }
  });
  answers = {IDYES, IDYES};
  testkit::ModalScript script;
  Script(script);
  EXPECT_EQ(SignUpNewUser(hwndFrame), 1);
  platform::comm::SetIdleHook(nullptr);
  EXPECT_EQ(stops, 1);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].first, "Registration was cancelled by the user. Do you want to try again ?");
  EXPECT_STREQ(szNickname, "jsmith") << "the second try opened the account";
  EXPECT_EQ(Said("account"), std::vector<std::string>{"account jsmith"});
}

}  // namespace

namespace {

// Over a modem line the sign-up sets the modem up, dials, and hangs up at the end.
class SignUpModem : public SignUpRun {
 protected:
  void TearDown() override {
    // The hook goes first, so that closing down no longer moves the virtual clock. The base
    // reloads the configuration while the COM3 variable is still set, so the variable is unset and
    // the configuration loaded once more after it.
    platform::comm::SetIdleHook(nullptr);
    modem.Stop();
    SignUpRun::TearDown();
    unsetenv("TIVOR_PORTS_COM3");
    platform::config::Reload();
  }
  linekit::Child modem;
};

TEST_F(SignUpModem, TheModemIsSetUpDialledAndHungUp) {
  int port = StartService("signup zud parvy4\n");
  ASSERT_NE(port, 0);
  std::string link = dir.File("modem");
  // The modem double knows two numbers: the first is busy, the second connects at 2400 to the
  // service's port. TIVOR_PORTS_COM3 then maps COM3 to its link, once READY shows that the double
  // is up.
  modem = linekit::Child({linekit::BinDir() + "/hayes_modem_double", "--link", link, "--service", std::to_string(port),
                          "--dial", "5550100=BUSY", "--dial", "5550199=CONNECT 2400"});
  ASSERT_FALSE(modem.WaitLine("READY").empty());
  setenv("TIVOR_PORTS_COM3", link.c_str(), 1);
  platform::config::Reload();
  // The line's idle slices move the virtual clock on: the modem's pauses pass.
  platform::comm::SetIdleHook([](UINT ms) { platform::clock::Advance(ms * 25); });
  std::strcpy(szCommPort, "COM3");
  fCtsDetect = FALSE;
  std::strcpy(szModemInit, "ATZ");
  std::memset(szPhoneNumber, 0, sizeof szPhoneNumber);
  std::strcpy(szPhoneNumber[0], "5550100");
  std::strcpy(szPhoneNumber[1], "5550199");
  testkit::ModalScript script;
  Script(script);
  EXPECT_EQ(SignUpNewUser(hwndFrame), 1);
  EXPECT_TRUE(script.Done());
  // The message after << is built only when the check fails, that is when boxes has an entry, so
  // boxes[0] exists whenever it is read.
  EXPECT_TRUE(boxes.empty()) << "no network warning on a modem line: " << boxes[0].first;
  EXPECT_STREQ(szNickname, "jsmith");
  EXPECT_EQ(Said("account"), std::vector<std::string>{"account jsmith"});
  // The modem runs in another process and may report the dropped DTR after SignUpNewUser has
  // returned, so wait up to five seconds before reading the log.
  modem.WaitLine("DTR down", 5000);
  const std::string& log = modem.Output();
  EXPECT_NE(log.find("command ATZ"), std::string::npos) << log;
  EXPECT_NE(log.find("dial 5550100 attempt 1: BUSY"), std::string::npos) << log;
  EXPECT_NE(log.find("dial 5550199"), std::string::npos) << log;
  EXPECT_NE(log.find("DTR down"), std::string::npos) << "hung up with DTR: " << log;
  ExpectNothingKept();
}

}  // namespace
