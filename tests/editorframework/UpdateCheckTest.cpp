// The update check: its request, the reading of the reply, the comparison of
// versions and the once-a-day rule, then whole checks against a server of
// our own on 127.0.0.1.
#include "framework/editor/UpdateChecker.h"
#include "framework/processor/GlobalSettings.h"
#include "tests/framework/DataFolderFixture.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace
{
SystemFigures knownComputer()
{
    // Fixed figures keep the request address exactly predictable across machines.
    SystemFigures f;
    f.cpuMHz = 2096;
    f.cpuVendor = "AuthenticAMD";
    f.cpuCount = 8;
    f.cpuArchBits = 64;
    f.memoryMB = 24103;
    f.osType = "Linux 6.1.0-18-amd64";
    f.sse = f.sse2 = f.sse3 = true;
    return f;
}

juce::String queryOf (const juce::URL& url)
{
    // toString (false) leaves out any parameters JUCE keeps apart from the address, yet the query
    // is still found after "?", so buildRequest writes the query into the address text itself.
    return url.toString (false).fromFirstOccurrenceOf ("?", false, false);
}
} // namespace

TEST (UpdateCheckRequest, QueryInItsOrderWithOurEscaping)
{
    // Wrapper type 2 appears as format=VST3 in the expected query.
    const auto url = UpdateCheck::buildRequest ("http://quellwoodlabs.example/zmk-vell", 2, knownComputer(), 12345);
    EXPECT_EQ (url.toString (true),
               "http://quellwoodlabs.example/zmk-vell?product=ZMK%20Vell&product_version=2.0.2&format=VST3"
               "&cpu_speed=2096&cpu_vendor=AuthenticAMD&cpu_amount=8&cpu_arch=64&memory_mb=24103"
               "&os_type=Linux%206.1.0-18-amd64&sse=1&sse2=1&sse3=1&id=12345&action=checkupdate");

    // Only the formats the maker's page knows are named.
    struct Case { int wrapperType; const char* format; };
    // Types 1, 2, 3 and 5 map to format names; 0, 6 and 8 leave the format field out entirely.
    for (const auto& c : { Case { 1, "VST2" }, Case { 2, "VST3" }, Case { 3, "AU" }, Case { 5, "AAX" },
                           Case { 0, nullptr }, Case { 6, nullptr }, Case { 8, nullptr } })
    {
        const auto query = queryOf (UpdateCheck::buildRequest ("http://x", c.wrapperType, knownComputer(), 1));
        if (c.format != nullptr)
            EXPECT_TRUE (query.contains (juce::String ("&product_version=2.0.2&format=") + c.format + "&cpu_speed="))
                << c.wrapperType;
        else
            EXPECT_TRUE (query.contains ("&product_version=2.0.2&cpu_speed=")) << c.wrapperType;
    }

    // A value with the characters that would split or cut a query stays
    // one value: the address is sent as written, never parsed back.
    auto odd = knownComputer();
    odd.osType = "Linux 6.6+rpt #1&x=50%";
    odd.sse3 = false;
    const auto query = queryOf (UpdateCheck::buildRequest ("http://x", 1, odd, 7));
    // Escaping uses lowercase hex: "+" becomes %2b, "#" %23, "&" %26, "=" %3d, "%" %25 and a space
    // %20, and sse3 set to false is sent as 0.
    EXPECT_TRUE (query.contains ("&os_type=Linux%206.6%2brpt%20%231%26x%3d50%25&sse=1&sse2=1&sse3=0&id=7&action=checkupdate"));
}

TEST (UpdateCheckReply, VersionOnlyBetweenTheMarkersAndOnlyWhenWellFormed)
{
    struct Case { std::string reply; const char* version; };
    // Appended after a well-formed version, this pushes the reply past maxReplyBytes, and the
    // table expects that to yield nothing.
    const std::string huge (UpdateCheck::maxReplyBytes, 'x');
    // The first marker pair wins; the table accepts up to four numeric fields, refusing 123456 as
    // a field while 99999 passes.
    for (const auto& c : { Case { "<p>Latest version: <strong>2.1.0</strong></p>", "2.1.0" },
                           Case { "Latest version: <strong>2.0.10</strong> Latest version: <strong>3</strong>", "2.0.10" },
                           Case { "Latest version: <strong>2.1.0", "" },          // no end marker
                           Case { "</strong>2.1.0</strong>", "" },                // no start marker
                           Case { "Latest version: <strong></strong>", "" },
                           Case { "Latest version: <strong>2.1 beta</strong>", "" },
                           Case { "Latest version: <strong><b>2.1</b></strong>", "" },
                           Case { "Latest version: <strong>2..1</strong>", "" },
                           Case { "Latest version: <strong>1.2.3.4.5</strong>", "" },
                           Case { "Latest version: <strong>123456.0</strong>", "" },
                           Case { "Latest version: <strong>99999.1.2.3</strong>", "99999.1.2.3" },
                           Case { "Latest version: <strong>2.1.0</strong>" + huge, "" } })
        EXPECT_EQ (UpdateCheck::versionFromReply (juce::String (c.reply)), juce::String (c.version))
            << c.reply.substr (0, 60);
}

TEST (UpdateCheckCompare, FieldByFieldAgainstTheOwnVersion)
{
    struct Case { const char* stored; bool newer; const char* latest; };
    // Fields compare as numbers, so 2.0.10 beats 2.0.2; when nothing is newer, including empty or
    // malformed input, latestVersion falls back to the own version 2.0.2.
    for (const auto& c : { Case { "2.0.10", true, "2.0.10" }, Case { "2.1", true, "2.1" },
                           Case { "2.0.2.1", true, "2.0.2.1" }, Case { "2.0", false, "2.0.2" },
                           Case { "2.0.2", false, "2.0.2" }, Case { "1.9.9", false, "1.9.9" },
                           Case { "10.0.0", true, "10.0.0" }, Case { "", false, "2.0.2" },
                           Case { "<b>9</b>", false, "2.0.2" } })
    {
        const auto result = UpdateCheck::compareVersions (c.stored, "2.0.2");
        EXPECT_EQ (result.updateAvailable, c.newer) << c.stored;
        EXPECT_EQ (result.latestVersion, juce::String (c.latest)) << c.stored;
    }
}

TEST (UpdateCheckSchedule, TheAutomaticCheckAsksAtMostOnceADay)
{
    // Exactly one interval after the last check the automatic check is due, one millisecond less
    // is not; an attempt within the interval blocks a check even without a stored time, and a
    // stored time in the future or unreadable makes it due.
    const juce::int64 now = 1'800'000'000'000;
    const juce::int64 day = UpdateCheck::automaticInterval;
    struct Case { juce::String time, attempt; bool due; };
    for (const auto& c : { Case { "", "", true },
                           Case { juce::String (now - day), "", true },
                           Case { juce::String (now - day + 1), "", false },
                           Case { "", juce::String (now - 1000), false },        // asked, not answered
                           Case { juce::String (now - 3 * day), juce::String (now - 60'000), false },
                           Case { juce::String (now + 60'000), "", true },      // the clock went back
                           Case { "garbage", "", true } })
        EXPECT_EQ (UpdateCheck::isAutomaticCheckDue (c.time, c.attempt, now), c.due) << c.time << " " << c.attempt;
}

//==============================================================================
namespace
{
/** Drives a check the way the editor does: its own fetcher, the checker on
    it, the stored version compared on an answer. */
struct CheckClient : AsyncUrl::Listener
{
    // The checker is given the fetcher, which is declared before it and so already constructed;
    // the clock is fixed so stored times can be compared exactly.
    explicit CheckClient (int wrapperType) : checker (fetcher, wrapperType)
    {
        fetcher.addListener (this);
        checker.figures = knownComputer();
        checker.clock = [] { return (juce::int64) 1'800'000'000'000; };
    }

    ~CheckClient() override { fetcher.removeListener (this); }

    void start (bool automatic)
    {
        // A start that fails is logged as a failed outcome at once, so runCheck's wait ends
        // without any network traffic.
        if (checker.start (automatic, 42) == UpdateChecker::Start::failed)
            finish (UpdateChecker::Outcome::failed);
    }

    void urlTextReceived (AsyncUrl*, const juce::String& text) override
    {
        const auto outcome = checker.takeReply (text);
        if (outcome == UpdateChecker::Outcome::answered)
        {
            // Compares the version stored after the reply; the server cases expect takeReply to
            // have replaced it with the version it found.
            const auto c = UpdateCheck::compareVersions (UpdateCheck::readStoredVersion(), UpdateCheck::ownVersion);
            updateAvailable = c.updateAvailable;
            latestVersion = c.latestVersion;
        }
        else
        {
            updateAvailable = false;
        }
        finish (outcome);
    }

    // The server cases expect the huge and 404 replies to end up here rather than in
    // urlTextReceived, since those cases keep updateAvailable true, while a malformed page arrives
    // as text and clears it.
    void urlFailed (AsyncUrl*, const juce::String&) override { finish (UpdateChecker::Outcome::failed); }

    void finish (UpdateChecker::Outcome o)
    {
        outcomes.push_back (o);
        if (reports != nullptr)
            ++*reports;
    }

    AsyncUrl fetcher;
    UpdateChecker checker;
    // Starting values no check would produce, so a test can see whether an answer overwrote them.
    bool updateAvailable = true;
    juce::String latestVersion { "old" };
    std::vector<UpdateChecker::Outcome> outcomes;
    // Shared with the test so the count can still be read after the client is destroyed.
    std::shared_ptr<int> reports;
};

juce::String page (const juce::String& version)
{
    return "<html><body><p>Latest version: <strong>" + version + "</strong></p></body></html>";
}
} // namespace

// Each check in a settings folder of its own: ctest runs tests side by side.
class UpdateCheckerTest : public DataFolderFixture
{
protected:
    void SetUp() override
    {
        DataFolderFixture::SetUp();
        // JUCE's network code sends every request through a proxy when this
        // is set, the local ones included.
        ::unsetenv ("http_proxy");
    }

    void TearDown() override
    {
        ::unsetenv ("QUELLWOOD_LABS_UPDATE_URL");
        // Waits up to 15 s for fetches still running, so none of them finishes after the settings
        // folder has gone.
        EXPECT_TRUE (AsyncUrl::waitForAllFetches (15000));
        DataFolderFixture::TearDown();
    }

    static void store (const juce::String& version, const juce::String& time, const juce::String& attempt)
    {
        auto& settings = GlobalSettings::getShared();
        settings.setValue ("last_update_check", "version", version);
        settings.setValue ("last_update_check", "time", time);
        settings.setValue ("last_update_check", "last_attempt", attempt);
    }

    // The checker takes its address from this environment variable; an empty value means no
    // address is configured.
    static void pointAt (const juce::String& address) { ::setenv ("QUELLWOOD_LABS_UPDATE_URL", address.toRawUTF8(), 1); }

    /** Runs one manual check to its end. */
    static void runCheck (CheckClient& client)
    {
        client.start (false);
        MessagePump::until ([&] { return ! client.outcomes.empty(); }, 20000);
        // A short extra pump delivers anything posted after the first outcome, so a second report
        // would show up in outcomes.
        MessagePump::forMs (20);
    }
};

TEST_F (UpdateCheckerTest, RepliesOfTheServer)
{
    using Outcome = UpdateChecker::Outcome;
    // The page is well formed, but the padding takes the reply past maxReplyBytes.
    const std::string huge = page ("2.5.0").toStdString() + std::string (UpdateCheck::maxReplyBytes, ' ');

    struct Case
    {
        const char* name;
        LocalHttpServer::Reply reply;
        Outcome outcome;
        const char* storedAfter; // the stored result before the check is "2.0.10"
        bool updateAfter;        // updateAvailable is true before the check
        const char* latestAfter;
    };
    const Case cases[] = {
        { "newer", LocalHttpServer::Reply::http (200, page ("2.1.0").toStdString()), Outcome::answered, "2.1.0", true, "2.1.0" },
        { "same", LocalHttpServer::Reply::http (200, page ("2.0.2").toStdString()), Outcome::answered, "2.0.2", false, "2.0.2" },
        { "older", LocalHttpServer::Reply::http (200, page ("1.9.9").toStdString()), Outcome::answered, "1.9.9", false, "1.9.9" },
        { "malformed", LocalHttpServer::Reply::http (200, page ("2.1<script>").toStdString()), Outcome::failed, "2.0.10", false, "old" },
        { "no markers", LocalHttpServer::Reply::http (200, "<html>Welcome</html>"), Outcome::failed, "2.0.10", false, "old" },
        { "huge", LocalHttpServer::Reply::http (200, huge), Outcome::failed, "2.0.10", true, "old" },
        { "not found", LocalHttpServer::Reply::http (404, page ("3.0.0").toStdString()), Outcome::failed, "2.0.10", true, "old" },
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server ([&] (const juce::String&) { return c.reply; });
        ASSERT_TRUE (server.isListening());
        pointAt (server.address ("/zmk-vell"));
        // The time "1000" changes to the fixed clock value only when the check is answered;
        // otherwise it stays "1000".
        store ("2.0.10", "1000", "");

        CheckClient client (2);
        runCheck (client);

        ASSERT_EQ (client.outcomes.size(), 1u) << c.name;
        EXPECT_TRUE (client.outcomes[0] == c.outcome) << c.name;
        EXPECT_EQ (UpdateCheck::readStoredVersion(), juce::String (c.storedAfter)) << c.name;
        EXPECT_EQ (client.updateAvailable, c.updateAfter) << c.name;
        EXPECT_EQ (client.latestVersion, juce::String (c.latestAfter)) << c.name;
        EXPECT_EQ (UpdateCheck::readStoredTime(), c.outcome == Outcome::answered ? "1800000000000" : "1000") << c.name;

        const auto requests = server.getRequests();
        ASSERT_EQ (requests.size(), 1) << c.name;
        EXPECT_TRUE (requests[0].startsWith ("GET /zmk-vell?product=ZMK%20Vell&product_version=2.0.2&format=VST3&cpu_speed=2096&"))
            << requests[0];
        EXPECT_TRUE (requests[0].endsWith ("&id=42&action=checkupdate HTTP/1.1")) << requests[0];
    }
}

TEST_F (UpdateCheckerTest, RefusedConnectionAndMissingAddressFail)
{
    store ("2.0.10", "1000", "");
    // A port with nothing listening, so the connection is refused.
    pointAt ("http://127.0.0.1:" + juce::String (LocalHttpServer::findClosedPort()) + "/zmk-vell");
    {
        CheckClient client (1);
        runCheck (client);
        ASSERT_EQ (client.outcomes.size(), 1u);
        EXPECT_TRUE (client.outcomes[0] == UpdateChecker::Outcome::failed);
        EXPECT_EQ (UpdateCheck::readStoredVersion(), "2.0.10");
    }

    // No address configured: nothing is asked, and the check fails at once.
    pointAt ("");
    store ("2.0.10", "1000", "");
    CheckClient client (1);
    // With an empty address, start fails before any request is sent, so no attempt time is stored.
    EXPECT_TRUE (client.checker.start (false, 1) == UpdateChecker::Start::failed);
    EXPECT_EQ (UpdateCheck::readStoredAttempt(), "");
}

TEST_F (UpdateCheckerTest, AnEditorClosedDuringASlowCheckHearsNothing)
{
    LocalHttpServer server ([] (const juce::String&) { return LocalHttpServer::Reply::stalled(); });
    pointAt (server.address ("/zmk-vell"));

    auto reports = std::make_shared<int> (0);
    {
        CheckClient client (2);
        client.reports = reports;
        // The stalled server never answers, so the first check stays running and the second start
        // is turned away.
        ASSERT_TRUE (client.checker.start (false, 1) == UpdateChecker::Start::asked);
        EXPECT_TRUE (client.checker.start (false, 1) == UpdateChecker::Start::running); // one check at a time
        MessagePump::until ([&] { return server.getNumConnections() > 0; });
    }
    // The client was destroyed while its request was still pending; waiting for all fetches and
    // pumping afterwards gives any late callback the chance to arrive.
    EXPECT_TRUE (AsyncUrl::waitForAllFetches (15000));
    MessagePump::forMs (50);
    EXPECT_EQ (*reports, 0);
    // Only one connection: the second start sent nothing.
    EXPECT_EQ (server.getNumConnections(), 1);
}

TEST_F (UpdateCheckerTest, AutomaticChecksAskOnceADayTheButtonAlways)
{
    LocalHttpServer server ([&] (const juce::String&) { return LocalHttpServer::Reply::http (200, page ("2.0.2").toStdString()); });
    pointAt (server.address ("/zmk-vell"));
    const juce::int64 now = 1'800'000'000'000;
    using Start = UpdateChecker::Start;

    CheckClient client (2);
    const auto waitForEnd = [&] (size_t n) { MessagePump::until ([&] { return client.outcomes.size() == n; }); };

    // The last check was one hour ago: the automatic check is not due, but the button's manual
    // check asks anyway.
    store ("2.0.2", juce::String (now - 3600'000), "");
    EXPECT_TRUE (client.checker.start (true, 1) == Start::notDue);
    EXPECT_TRUE (client.checker.start (false, 1) == Start::asked);
    waitForEnd (1);

    // A request that got no answer counts too: no second one the same day.
    store ("2.0.2", "", juce::String (now - 60'000));
    EXPECT_TRUE (client.checker.start (true, 1) == Start::notDue);

    // Exactly one interval ago, so the automatic check is due again, and its attempt is stored
    // with the fixed clock's time.
    store ("2.0.2", juce::String (now - UpdateCheck::automaticInterval), "");
    EXPECT_TRUE (client.checker.start (true, 1) == Start::asked);
    waitForEnd (2);
    EXPECT_EQ (UpdateCheck::readStoredAttempt(), juce::String (now));
    EXPECT_EQ (server.getNumConnections(), 2);
}
