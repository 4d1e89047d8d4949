// The account thread's own state: binding to an account, the length rules,
// error reports and their page dump, secrets, the credential encoder, and
// the engine's paths and counters.

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/StrUtil.h"
#include "foundation/TextBrowser.h"
#include "foundation/TextBrowserException.h"
#include "tests/tracker/core/SourceTestSupport.h"

using namespace tracker;
using rltest::ScriptedSource;

namespace {

// Every test in this file binds to this key, and the length messages expect the display name
// "Delta Test" that bound() passes in the config.
const char* const KEY = "Delta";

// Adds to the shared SourceFixture a helper that builds a source already bound to user 0 of the
// KEY account.
class RLSourceTest : public rltest::SourceFixture {
protected:
    // Builds a source whose config flags are both true and whose display name is "Delta Test". It
    // attaches the engine only when one is given, then binds user 0. Credentials are read at that
    // bind, so a test calls account() before bound() to have them seen.
    std::shared_ptr<ScriptedSource> bound(const std::shared_ptr<BaseEngine>& engine = nullptr) {
        auto s = std::make_shared<ScriptedSource>(rltest::makeConfig(KEY, true, true, "Delta Test"));
        if (engine) s->setEngine(engine);
        s->setUser(0);
        return s;
    }
};

// This passes only if the logger already wrote into the fixture's folder while preferences were
// loading. The not-found message names the settings file inside that same folder.
TEST_F(RLSourceTest, TheFixtureLogsIntoItsOwnFolderFromTheStart) {
    // What the preferences logged while they loaded is in this test's log.
    EXPECT_NE(logText().find("Preferences file at " + dir.file("Roamledger.settings") + " not found"),
              std::string::npos)
        << logText();
    EXPECT_EQ(foundation::Logger::getLogFilePath(), dir.file("test.log"));
}

// The user name loses its leading and trailing spaces, tabs and line ends. Both passwords keep
// their surrounding spaces byte for byte.
TEST_F(RLSourceTest, SetUserTrimsTheUserNameButNotThePasswords) {
    account(KEY, " \t joe99 \r\n", "  pw  ", " second ");
    auto s = bound();
    EXPECT_EQ(s->m_username, "joe99");
    EXPECT_EQ(s->m_password, "  pw  ");
    EXPECT_EQ(s->m_password2, " second ");
    EXPECT_EQ(s->getUser(), 0);
    EXPECT_EQ(s->getKey(), KEY);

    // An account without a row reads as empty texts.
    auto other = std::make_shared<ScriptedSource>(rltest::makeConfig("Aeroflot", false, false));
    // An account with no stored row still binds without failing.
    other->setUser(0);
    EXPECT_EQ(other->m_username, "");
    EXPECT_EQ(other->m_password, "");
}

// Each credential logs at most one message, for the first rule it breaks. The checks after the six
// blocks search the log the blocks share.
TEST_F(RLSourceTest, LengthRulesLogTheFirstBrokenRuleOfEachCredential) {
    account(KEY, "0123456789", "abc", "toolongsecond");
    {
        auto s = bound();
        // Six limits are, in order, exact, minimum and maximum for the user name, then the same
        // three for the password. The ten-character name fails exact 11 and logs "11 != 10". Its
        // also-failing minimum of 12 is then never logged.
        s->validateLoginLengths(11, 12, 5, 0, 0, 0);  // exact wins over min and max
        EXPECT_TRUE(s->isUsernameLengthMayBeInvalid());
        EXPECT_FALSE(s->isPasswordLengthMayBeInvalid());
    }
    {
        auto s = bound();
        // The password fails, so the second password is not checked.
        s->validateLoginLengths(0, 0, 0, 0, 4, 8, 0, 0, 5);
        EXPECT_FALSE(s->isUsernameLengthMayBeInvalid());
        EXPECT_TRUE(s->isPasswordLengthMayBeInvalid());
    }
    {
        auto s = bound();
        // The six-limit form never checks the second password.
        s->validateLoginLengths(0, 11, 0, 0, 0, 2);
        EXPECT_TRUE(s->isUsernameLengthMayBeInvalid());
        EXPECT_TRUE(s->isPasswordLengthMayBeInvalid());
    }
    {
        auto s = bound();
        // Only the second password is limited. Its 13 characters over a maximum of 5 log "13 > 5",
        // and the failure shows through the password flag.
        s->validateLoginLengths(0, 0, 0, 0, 0, 0, 0, 0, 5);
        EXPECT_TRUE(s->isPasswordLengthMayBeInvalid());
    }
    {
        auto s = bound();
        // A zero in any slot imposes no limit. The name meets exact 10, the password meets exact
        // 3, and 13 lies within 1..20, so nothing is flagged.
        s->validateLoginLengths(10, 0, 0, 3, 0, 0, 0, 1, 20);
        EXPECT_FALSE(s->isUsernameLengthMayBeInvalid());
        EXPECT_FALSE(s->isPasswordLengthMayBeInvalid());
    }
    {
        auto s = bound();
        // Meeting the exact length does not excuse the maximum or minimum.
        s->validateLoginLengths(10, 0, 9, 3, 4, 0);
        EXPECT_TRUE(s->isUsernameLengthMayBeInvalid());
        EXPECT_TRUE(s->isPasswordLengthMayBeInvalid());
    }
    const std::string log = logText();
    EXPECT_NE(log.find("Possible invalid username length for Delta Test: 11 != 10\n"), std::string::npos);
    EXPECT_EQ(log.find("10 < 12"), std::string::npos);
    EXPECT_NE(log.find("Possible invalid password length for Delta Test: 3 < 4\n"), std::string::npos);
    EXPECT_NE(log.find("Possible invalid username length for Delta Test: 10 < 11\n"), std::string::npos);
    EXPECT_NE(log.find("Possible invalid password length for Delta Test: 3 > 2\n"), std::string::npos);
    EXPECT_NE(log.find("Possible invalid username length for Delta Test: 10 > 9\n"), std::string::npos);
    // This search starts after the "10 > 9" line. The "3 < 4" found must therefore come from the
    // last block, not from the nine-limit block that logged the same text earlier.
    EXPECT_NE(log.find("Possible invalid password length for Delta Test: 3 < 4\n",
                       log.find("Possible invalid username length for Delta Test: 10 > 9\n")),
              std::string::npos);
    // Only the call that reached the second password logs it.
    size_t count = 0;
    for (size_t at = log.find("Possible invalid password2 length"); at != std::string::npos;
         at = log.find("Possible invalid password2 length", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 1u);
    EXPECT_NE(log.find("Possible invalid password2 length for Delta Test: 13 > 5\n"), std::string::npos);
}

TEST_F(RLSourceTest, ReportCarriesTheAccountAndThePagesInFetchOrder) {
    account(KEY, "joe99", PASSWORD);
    auto s = bound();
    // Each stored page is kept with its address for a later dump. The page is handed back
    // unchanged, as the check on the third call shows.
    s->storeAndReturnPage("<p>one</p>", "https://site.example/a");
    s->storeAndReturnPage("<p>two</p>", "https://site.example/b");
    EXPECT_EQ(s->storeAndReturnPage("<p>three</p>", "https://site.example/c"), "<p>three</p>");
    s->reportError(std::string("Something odd"));
    // This second reason never reaches a report, because one report was already sent for this
    // source; isErrorReportedAlready confirms that at the end.
    s->reportError(std::string("A second reason"));
    auto reports = s->sink->all();
    ASSERT_EQ(reports.size(), 1u);
    const rltest::SourceReport& r = reports[0];
    EXPECT_EQ(reports[0].key, KEY);
    EXPECT_EQ(reports[0].uuid, RLPreferences::getUUID());
    // For "joe99" the tag is the first and last character: "j" and "9".
    EXPECT_EQ(reports[0].userTag, "j9");
    // The report opens with an HTML comment header using CRLF line ends. It carries the install
    // UUID, the program version and a time stamp. rfind at position 0 tests for that prefix.
    EXPECT_EQ(r.text.rfind("<!--\r\nUUID=" + RLPreferences::getUUID() + "\r\nVersion=Roamledger 20060430\r\nTime=", 0),
              0u);
    // The user name is written with a note that passwords are never sent. Info holds the first
    // reason only, and a Stack line follows it.
    EXPECT_NE(r.text.find("\r\nSource=Delta\r\nUsername=joe99 [Passwords are NEVER sent]\r\nInfo=Something odd\r\n"
                          "Stack="),
              std::string::npos);
    // Each page is numbered against the total stored (3) with its address in a comment, then its
    // markup follows. The order checks pin fetch order.
    const size_t p1 = r.text.find("\r\n<!--Page 1/3: https://site.example/a -->\r\n<p>one</p>");
    const size_t p2 = r.text.find("\r\n<!--Page 2/3: https://site.example/b -->\r\n<p>two</p>");
    const size_t p3 = r.text.find("\r\n<!--Page 3/3: https://site.example/c -->\r\n<p>three</p>");
    ASSERT_NE(p1, std::string::npos);
    ASSERT_NE(p2, std::string::npos);
    ASSERT_NE(p3, std::string::npos);
    EXPECT_LT(p1, p2);
    EXPECT_LT(p2, p3);
    EXPECT_EQ(r.text.find("A second reason"), std::string::npos);
    EXPECT_TRUE(s->isErrorReportedAlready());
}

TEST_F(RLSourceTest, UserTagIsTheFirstAndLastCharacter) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "??"}, {"a", "??"}, {"ab", "ab"}, {"abcde", "ae"},
        // Characters, not bytes, of a UTF-8 name.
        {"\u00e9", "??"}, {"\u00e9tienne", "\u00e9e"}, {"ren\u00e9", "r\u00e9"}, {"\u00f8\u20ac", "\u00f8\u20ac"}};
    for (const auto& [name, tag] : cases) {
        // Each case rebinds a fresh source after rewriting the account, so every case has its own
        // single report.
        account(KEY, name);
        auto s = bound();
        s->reportError(std::string("x"));
        ASSERT_EQ(s->sink->count(), 1u);
        EXPECT_EQ(s->sink->all()[0].userTag, tag) << name;
    }
}

TEST_F(RLSourceTest, SecretsAreMaskedInReportsAndLogs) {
    account(KEY, "joe", PASSWORD, PASSWORD2);
    auto s = bound();
    // Masking must catch the percent-encoded form a URL carries, not only the plain password.
    const std::string encoded = RLSource::encodeFormValue(PASSWORD);
    s->storeAndReturnPage(std::string("<input value=\"") + PASSWORD + "\">", "https://site.example/login?pin=" +
                                                                              encoded + "&pin2=Sec+ond%252");
    s->reportError(std::string("failed with ") + PASSWORD2);
    ASSERT_EQ(s->sink->count(), 1u);
    const std::string text = s->sink->all()[0].text;
    // Both query values are replaced by eight asterisks, and so is the value attribute in the
    // stored page.
    EXPECT_NE(text.find("login?pin=********&pin2=********"), std::string::npos) << text;
    EXPECT_NE(text.find("<input value=\"********\">"), std::string::npos);
    // A web-client failure whose text holds an address with the password.
    s->logTextBrowserException(
        foundation::TextBrowserException("Bad answer URL: https://site.example/login?pin=" + encoded));
    s->registerBalance(std::string("bal ") + PASSWORD + " 12");
    expectNoSecrets(*s->sink);

    // So are the pages its client dumps.
    RLPreferences::setPersistDownloads(true);
    // The client built by init takes the download setting as it was then. It keeps dumping pages
    // after the preference is turned back off, and the one dump checked below comes from that
    // client.
    s->init();
    RLPreferences::setPersistDownloads(false);
    s->m_tb->postProcessDownload(std::string("<b>") + PASSWORD + "</b><a href=\"?pin=" + encoded + "\">");
    std::vector<std::string> dumps;
    // Reads every .html file in the fixture folder. Exactly one dump is expected, with both the
    // plain and the encoded password masked.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().extension() == ".html") dumps.push_back(rltest::readFile(entry.path().string()));
    }
    EXPECT_EQ(dumps, std::vector<std::string>{"<b>********</b><a href=\"?pin=********"});
}

TEST_F(RLSourceTest, NetworkFailuresAreNotReported) {
    account(KEY, "joe");
    auto s = bound();
    // The ConnectException cause is what makes this a network failure, as opposed to the HTTP 500
    // cause used below.
    auto refused = std::make_shared<foundation::ConnectException>("Connection refused");
    const foundation::TextBrowserException network(refused, "Connection refused");
    s->reportError(network);
    EXPECT_EQ(s->sink->count(), 0u);
    // Logging the network failure records the cannot-determine balance, but still sends no report.
    s->logTextBrowserException(network);
    EXPECT_EQ(balance(KEY), RLPreferences::DISPLAY_UNKNOWN);
    EXPECT_EQ(s->sink->count(), 0u);

    auto t = bound();
    // An HTTP 500 cause is treated as a site failure. reportError and logTextBrowserException
    // together yield one report carrying the failure's text.
    const foundation::TextBrowserException site(std::make_shared<foundation::HttpStatusException>(500, "HTTP 500"),
                                                "Server said 500");
    t->reportError(site);
    t->logTextBrowserException(site);
    ASSERT_EQ(t->sink->count(), 1u);
    EXPECT_NE(t->sink->all()[0].text.find("Server said 500"), std::string::npos);

    // Each failure is one entry: the time stamp, " - " and its report text,
    // which is not repeated on a line of its own.
    const std::string log = logText();
    // Each failure's description appears once in the whole log, right after the " - " that follows
    // its time stamp.
    for (const std::string description :
         {"TextBrowserException: Connection refused\n", "TextBrowserException: Server said 500\n"}) {
        EXPECT_EQ(foundation::StrUtil::countMatches(log, description), 1) << log;
        EXPECT_NE(log.find(" - " + description), std::string::npos) << log;
    }
}

// A saved file comes back byte for byte, including the lone 0xE9, and nothing is added to the page
// log. A missing file gives an empty string and a log line naming its path.
TEST_F(RLSourceTest, ReadingASavedPage) {
    auto s = bound();
    rltest::writeFile(dir.file("saved.html"), "<html>\xE9</html>");
    EXPECT_EQ(s->doReadFromFileForDebug(dir.file("saved.html")), "<html>\xE9</html>");
    EXPECT_TRUE(s->getPages().empty());
    EXPECT_EQ(s->doReadFromFileForDebug(dir.file("missing.html")), "");
    EXPECT_NE(logText().find("Unable to read from file " + dir.file("missing.html")), std::string::npos);
}

// Until a start, the start time holds the NEVER_STARTED marker, no running or excluded state is
// set, and the row count is zero.
TEST_F(RLSourceTest, ANewSourceIsNeverOverdue) {
    auto s = bound();
    EXPECT_EQ(s->getStartTime(), BaseSource::NEVER_STARTED);
    EXPECT_FALSE(s->isStarted());
    EXPECT_FALSE(s->isRunning());
    EXPECT_FALSE(s->isExcluded());
    EXPECT_EQ(s->m_rowCount, 0);
}

// With the exclusion flag set, start refuses even after init and with an engine attached, and the
// start time stays unset.
TEST_F(RLSourceTest, ExcludedSourcesDoNotStart) {
    account(KEY, "joe");
    auto engine = std::make_shared<rltest::TestEngine>(60000);
    auto s = bound(engine);
    s->setExcluded(true);
    s->init();
    EXPECT_FALSE(s->start());
    EXPECT_FALSE(s->isStarted());
    EXPECT_EQ(s->getStartTime(), BaseSource::NEVER_STARTED);
}

// The client is named from the key and the trimmed user name joined by a hyphen, so " joe " gives
// "Delta-joe".
TEST_F(RLSourceTest, InitNamesTheClientAfterProgramAndUser) {
    account(KEY, " joe ");
    auto s = bound();
    s->init();
    ASSERT_TRUE(s->m_tb);
    EXPECT_EQ(s->m_tb->getName(), "Delta-joe");
    EXPECT_NE(logText().find("Creating thread of type: Delta"), std::string::npos);
}

TEST_F(RLSourceTest, DestroyDoesTheEndBookkeepingOnce) {
    account(KEY, "joe");
    auto engine = std::make_shared<rltest::TestEngine>(60000);
    auto displayer = std::make_shared<rltest::CountingDisplayer>();
    engine->setDisplayer(displayer);
    auto s = bound(engine);
    s->init();
    // A second destroy changes nothing: the completed count and the displayer's progress stay at
    // 1, and the client stays released.
    s->destroy();
    s->destroy();
    EXPECT_EQ(engine->getSourcesCompleted(), 1);
    EXPECT_EQ(displayer->progress.load(), 1);
    EXPECT_FALSE(s->isRunning());
    EXPECT_FALSE(s->m_tb);
    EXPECT_NE(logText().find("Ending thread of type: Delta"), std::string::npos);
    // A destroyed source is not started afterwards.
    EXPECT_FALSE(s->start());
}

// Letters, digits and -_.!*'()~ pass through. Every other byte becomes %XX in upper-case hex, and
// a space becomes %20 rather than "+".
TEST(CredentialEncoding, ReservedAndUnusualCharactersArePercentEncoded) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain-Text_0.9!*'()~", "plain-Text_0.9!*'()~"},
        {"a&b=c+d%e#f g", "a%26b%3Dc%2Bd%25e%23f%20g"},
        {"\x01\t\n\x7F", "%01%09%0A%7F"},
        {"caf\xC3\xA9", "caf%E9"},       // a UTF-8 character goes as its windows-1252 byte
        {"caf\xE9", "caf%E9"},           // a page byte as itself
        {"\xE2\x82\xAC", "%80"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(RLSource::encodeFormValue(in), out) << in;
}

TEST(EnginePaths, PagesSitInTheFolderAndAddressesAreFileUrls) {
    auto engine = std::make_shared<rltest::TestEngine>(1000);
    engine->setupOutputandURLPaths("/tmp/out dir/");
    EXPECT_EQ(engine->getBalancesPath(), "/tmp/out dir/Roamledger.html");
    EXPECT_EQ(engine->getPopupPath(), "/tmp/out dir/Roamledger-Popup.html");
    EXPECT_EQ(engine->getSummaryPath(), "/tmp/out dir/Roamledger-Summary.html");
    EXPECT_EQ(engine->getInterstitialPath(), "/tmp/out dir/Roamledger-Interstitial.html");
    EXPECT_EQ(engine->getCSSPath(), "/tmp/out dir/Roamledger.css");
    EXPECT_EQ(engine->getJSPath(), "/tmp/out dir/Roamledger.js");
    EXPECT_EQ(engine->getCSSUrl(), "file:///tmp/out%20dir/Roamledger.css");
    EXPECT_EQ(engine->getJSUrl(), "file:///tmp/out%20dir/Roamledger.js");

    rltest::TempWorkDir work;
    // An empty folder gives bare file names for the paths. The URLs, though, are built from the
    // absolute path under work.path().
    engine->setupOutputandURLPaths("");
    EXPECT_EQ(engine->getCSSPath(), "Roamledger.css");
    EXPECT_EQ(engine->getCSSUrl(), BaseEngine::toFileURL(work.path() + "/Roamledger.css"));
    EXPECT_EQ(engine->getCSSUrl().rfind("file:///", 0), 0u);
    // "#" and "%" become %23 and %25, so neither can be read as a fragment start or an escape.
    EXPECT_EQ(BaseEngine::toFileURL("/a/#b%c/d.js"), "file:///a/%23b%25c/d.js");
}

TEST(EngineCounters, EachSourceCountsOnceAndProgressStaysWithinBounds) {
    auto engine = std::make_shared<rltest::TestEngine>(1000);
    auto displayer = std::make_shared<rltest::CountingDisplayer>();
    engine->setDisplayer(displayer);
    EXPECT_EQ(engine->getProgress(), 0.0);
    rltest::ScriptedSource a(rltest::makeConfig(KEY, false, false));
    rltest::ScriptedSource b(rltest::makeConfig(KEY, false, false));
    // With two sources created, each first completion adds half to progress.
    engine->setSourcesCreated(2);
    EXPECT_TRUE(engine->countCompletedOnce(a));
    // Counting the same source again returns false, and progress stays at 0.5.
    EXPECT_FALSE(engine->countCompletedOnce(a));
    EXPECT_EQ(engine->getProgress(), 0.5);
    EXPECT_TRUE(engine->countCompletedOnce(b));
    // incrementCompletedCount skips the once-per-source guard, giving 3 completed out of 2
    // created. Progress is still capped at 1.0 rather than reaching 1.5.
    engine->incrementCompletedCount();
    EXPECT_EQ(engine->getSourcesCompleted(), 3);
    EXPECT_EQ(engine->getProgress(), 1.0);
    // One threadDone gives the displayer one progress call.
    engine->threadDone();
    EXPECT_EQ(displayer->progress.load(), 1);
    engine->setDataUpdated(true);
    // takeDataUpdated returns the flag and clears it, so the second call reads false.
    EXPECT_TRUE(engine->takeDataUpdated());
    EXPECT_FALSE(engine->takeDataUpdated());
}

}  // namespace
