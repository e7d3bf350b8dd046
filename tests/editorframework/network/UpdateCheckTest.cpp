// The update check: its request, the reading of the reply, the comparison of
// versions and the once-a-day rule, then whole checks against a server of
// our own on 127.0.0.1.
#include "framework/editor/network/UpdateChecker.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "tests/framework/DataFolderFixture.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestProductEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>

namespace
{
SystemFigures knownComputer()
{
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
    return url.toString (false).fromFirstOccurrenceOf ("?", false, false);
}
} // namespace

TEST (UpdateCheckRequest, QueryInItsOrderWithOurEscaping)
{
    const auto url = UpdateCheck::buildRequest ("http://quellwoodlabs.example/zmk-vell", 2, knownComputer(), 12345);
    EXPECT_EQ (url.toString (true),
               "http://quellwoodlabs.example/zmk-vell?product=ZMK%20Vell&product_version=2.0.2&format=VST3"
               "&cpu_speed=2096&cpu_vendor=AuthenticAMD&cpu_amount=8&cpu_arch=64&memory_mb=24103"
               "&os_type=Linux%206.1.0-18-amd64&sse=1&sse2=1&sse3=1&id=12345&action=checkupdate");

    // Only the formats the maker's page knows are named.
    struct Case { int wrapperType; const char* format; };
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
    EXPECT_TRUE (query.contains ("&os_type=Linux%206.6%2brpt%20%231%26x%3d50%25&sse=1&sse2=1&sse3=0&id=7&action=checkupdate"));
}

TEST (UpdateCheckReply, VersionOnlyBetweenTheMarkersAndOnlyWhenWellFormed)
{
    struct Case { std::string reply; const char* version; };
    const std::string huge (UpdateCheck::maxReplyBytes, 'x');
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
juce::String page (const juce::String& version)
{
    return "<html><body><p>Latest version: <strong>" + version + "</strong></p></body></html>";
}

/** What an editor's checks reported, kept beyond the editor's life. */
struct Reports
{
    std::vector<bool> answers;
};

std::unique_ptr<TestProductEditor> makeEditor (TestProductProcessor& processor, std::shared_ptr<Reports> reports)
{
    auto editor = std::make_unique<TestProductEditor> (processor);
    editor->onUpdateCheckFinished = [reports] (bool answered) { reports->answers.push_back (answered); };
    return editor;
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
        processor = std::make_unique<TestProductProcessor>();
        setGlobal (2, 0); // software drawing
        setGlobal (3, 0); // no automatic check unless a test asks for it
    }

    void TearDown() override
    {
        ::unsetenv ("QUELLWOOD_LABS_UPDATE_URL");
        EXPECT_TRUE (AsyncUrl::waitForAllFetches (15000));
        processor.reset();
        DataFolderFixture::TearDown();
    }

    void setGlobal (int entry, double plain)
    {
        auto& param = processor->getGlobalParamList().getParameter (entry);
        param.setValue (true, param.toNormalised (plain));
    }

    static void store (const juce::String& version, const juce::String& time, const juce::String& attempt)
    {
        auto& settings = GlobalSettings::getShared();
        // This version opened an editor before (a first opening would reset
        // the stored result).
        settings.setValue ("current_version", "version", UpdateCheck::ownVersion);
        settings.setValue ("last_update_check", "version", version);
        settings.setValue ("last_update_check", "time", time);
        settings.setValue ("last_update_check", "last_attempt", attempt);
    }

    static void pointAt (const juce::String& address) { ::setenv ("QUELLWOOD_LABS_UPDATE_URL", address.toRawUTF8(), 1); }

    /** An editor whose checks ask address and that knows of 2.0.10 from an
        earlier answer (stored at time 1000). */
    std::unique_ptr<TestProductEditor> editorAfterAnEarlierAnswer (const juce::String& address,
                                                                    std::shared_ptr<Reports> reports)
    {
        pointAt (address);
        store ("2.0.10", "1000", "");
        auto editor = makeEditor (*processor, std::move (reports));
        editor->compareWithLatestVersion();
        return editor;
    }

    /** The settings page's button: one check, to its end. */
    static void checkNow (TestProductEditor& editor, Reports& reports, int timeoutMs = 20000)
    {
        const auto before = reports.answers.size();
        editor.startUpdateCheck (false);
        MessagePump::until ([&] { return reports.answers.size() > before; }, timeoutMs);
        MessagePump::forMs (20);
    }

    std::unique_ptr<TestProductProcessor> processor;
};

TEST_F (UpdateCheckerTest, RepliesOfTheServer)
{
    const std::string huge = page ("2.5.0").toStdString() + std::string (UpdateCheck::maxReplyBytes, ' ');

    struct Case
    {
        const char* name;
        LocalHttpServer::Reply reply;
        bool answered;
        const char* storedAfter; // the stored result before the check is "2.0.10"
        bool updateAfter;        // the editor knows of 2.0.10 before the check
        const char* latestAfter;
    };
    const Case cases[] = {
        { "newer", LocalHttpServer::Reply::http (200, page ("2.1.0").toStdString()), true, "2.1.0", true, "2.1.0" },
        { "same", LocalHttpServer::Reply::http (200, page ("2.0.2").toStdString()), true, "2.0.2", false, "2.0.2" },
        { "older", LocalHttpServer::Reply::http (200, page ("1.9.9").toStdString()), true, "1.9.9", false, "1.9.9" },
        { "malformed", LocalHttpServer::Reply::http (200, page ("2.1<script>").toStdString()), false, "2.0.10", false, "2.0.10" },
        { "no markers", LocalHttpServer::Reply::http (200, "<html>Welcome</html>"), false, "2.0.10", false, "2.0.10" },
        { "huge", LocalHttpServer::Reply::http (200, huge), false, "2.0.10", true, "2.0.10" },
        { "not found", LocalHttpServer::Reply::http (404, page ("3.0.0").toStdString()), false, "2.0.10", true, "2.0.10" },
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server ([&] (const juce::String&) { return c.reply; });
        ASSERT_TRUE (server.isListening());
        auto reports = std::make_shared<Reports>();
        auto editor = editorAfterAnEarlierAnswer (server.address ("/zmk-vell"), reports);
        ASSERT_TRUE (editor->isUpdateAvailable());
        const auto started = juce::Time::currentTimeMillis();
        checkNow (*editor, *reports);

        ASSERT_EQ (reports->answers.size(), 1u) << c.name;
        EXPECT_EQ (reports->answers[0], c.answered) << c.name;
        EXPECT_EQ (UpdateCheck::readStoredVersion(), juce::String (c.storedAfter)) << c.name;
        EXPECT_EQ (editor->isUpdateAvailable(), c.updateAfter) << c.name;
        EXPECT_EQ (editor->getLatestVersion(), juce::String (c.latestAfter)) << c.name;
        if (c.answered)
            EXPECT_GE (UpdateCheck::readStoredTime().getLargeIntValue(), started) << c.name;
        else
            EXPECT_EQ (UpdateCheck::readStoredTime(), "1000") << c.name;

        // The test processor runs in no plug-in format: no "format" key.
        const auto requests = server.getRequests();
        ASSERT_EQ (requests.size(), 1) << c.name;
        EXPECT_TRUE (requests[0].startsWith ("GET /zmk-vell?product=ZMK%20Vell&product_version=2.0.2&cpu_speed=")) << requests[0];
        EXPECT_TRUE (requests[0].endsWith ("&action=checkupdate HTTP/1.1")) << requests[0];
    }
}

// What a broken server, or anyone on the path of a plain-HTTP check, may
// send. Each ends the check in good time as a failure, with the stored
// result and the editor's flags as they were.
TEST_F (UpdateCheckerTest, HostileRepliesEndAsAFailureAndStoreNothing)
{
    using Reply = LocalHttpServer::Reply;
    const auto answer = page ("2.5.0").toStdString();
    const std::string overlong = "\xc0\xaf"; // "/" in two bytes
    const auto reply = [] (const std::string& statusLine, const std::string& headers, const std::string& body)
    {
        return Reply::raw ("HTTP/1.1 " + statusLine + "\r\n" + headers + "Connection: close\r\n\r\n" + body);
    };
    const auto length = "Content-Length: " + std::to_string (answer.size());
    const auto chunked = juce::String::toHexString ((int) answer.size()).toStdString() + "\r\n" + answer + "\r\n0\r\n\r\n";

    struct Case
    {
        const char* name;
        Reply reply;
    };
    const Case cases[] = {
        { "overlong byte in the status line", reply ("200 OK" + overlong, length + "\r\n", answer) },
        { "overlong byte in Content-Length", reply ("200 OK", length + overlong + "\r\n", answer) },
        // A later request (the redirect followed) would get the page.
        { "overlong byte in Location", reply ("302 Found", "Location: /zmk-vell" + overlong + "x\r\n", "") },
        { "overlong byte in Transfer-Encoding", reply ("200 OK", "Transfer-Encoding: chunked" + overlong + "\r\n", chunked) },
        { "overlong byte in the body", Reply::http (200, answer + overlong) },
        { "NUL in a header", reply ("200 OK", length + "\r\nX-Note: a" + std::string (1, '\0') + "b\r\n", answer) },
        { "100 Continue before a page", Reply::raw ("HTTP/1.1 100 Continue\r\n\r\n" + Reply::http (200, answer).bytes) },
        { "302 without Location", Reply::http (302, answer) },
        { "101", Reply::http (101, answer) },
        { "204", Reply::http (204, answer) },
        { "304", Reply::http (304, answer) },
        { "403", Reply::http (403, answer) },
        { "404", Reply::http (404, answer) },
        { "503", Reply::http (503, answer) },
        { "trickling server", Reply::trickled (Reply::http (200, answer).bytes, 100) },
        { "accepts and never answers", Reply::stalled() },
    };

    for (const auto& c : cases)
    {
        std::atomic<int> served { 0 };
        LocalHttpServer server ([&] (const juce::String&) { return served++ == 0 ? c.reply : Reply::http (200, answer); });
        ASSERT_TRUE (server.isListening());
        auto reports = std::make_shared<Reports>();
        auto editor = editorAfterAnEarlierAnswer (server.address ("/zmk-vell"), reports);

        // The deadline of one check, shortened, ends the trickle and the
        // silence long before the read timeout (10 s) could.
        HttpLimits limits;
        limits.deadlineMs = 1000;
        editor->asyncUrl.setTimeLimits (limits);
        checkNow (*editor, *reports, 5000);

        EXPECT_EQ (reports->answers, std::vector<bool> { false }) << c.name;
        EXPECT_EQ (UpdateCheck::readStoredVersion(), "2.0.10") << c.name;
        EXPECT_EQ (UpdateCheck::readStoredTime(), "1000") << c.name;
        EXPECT_TRUE (editor->isUpdateAvailable()) << c.name;
        EXPECT_EQ (editor->getLatestVersion(), "2.0.10") << c.name;
    }
}

// Closing the window is what a host does before it unloads the plug-in or
// quits: a check still waiting for a server to take the connection ends
// then, not after the connect timeout of every address the name gave.
TEST_F (UpdateCheckerTest, ClosingWhileTheConnectHangsEndsTheFetchAtOnce)
{
    UnansweredConnectPort port;
    ASSERT_GT (port.getPort(), 0);

    auto reports = std::make_shared<Reports>();
    {
        auto editor = editorAfterAnEarlierAnswer (port.address ("/zmk-vell"), reports);
        editor->startUpdateCheck (false);
        MessagePump::forMs (200);
        ASSERT_TRUE (editor->asyncUrl.isThreadRunning()); // the connect hangs indeed
    }

    EXPECT_TRUE (AsyncUrl::waitForAllFetches (1000));
    MessagePump::forMs (50);
    EXPECT_TRUE (reports->answers.empty());
    EXPECT_EQ (UpdateCheck::readStoredVersion(), "2.0.10");

    // Left alone, the same connect ends at the check's deadline.
    auto editor = makeEditor (*processor, reports);
    HttpLimits limits;
    limits.deadlineMs = 500;
    editor->asyncUrl.setTimeLimits (limits);
    checkNow (*editor, *reports, 5000);
    EXPECT_EQ (reports->answers, std::vector<bool> { false });
}

TEST_F (UpdateCheckerTest, RefusedConnectionAndMissingAddressFail)
{
    store ("2.0.10", "1000", "");
    auto reports = std::make_shared<Reports>();
    auto editor = makeEditor (*processor, reports);

    pointAt ("http://127.0.0.1:" + juce::String (LocalHttpServer::findClosedPort()) + "/zmk-vell");
    checkNow (*editor, *reports);
    ASSERT_EQ (reports->answers.size(), 1u);
    EXPECT_FALSE (reports->answers[0]);
    EXPECT_EQ (UpdateCheck::readStoredVersion(), "2.0.10");

    // No address configured: nothing is asked, and the check ends at once.
    pointAt ("");
    store ("2.0.10", "1000", "");
    editor->startUpdateCheck (false);
    ASSERT_EQ (reports->answers.size(), 2u);
    EXPECT_FALSE (reports->answers[1]);
    EXPECT_EQ (UpdateCheck::readStoredAttempt(), "");
}

TEST_F (UpdateCheckerTest, AnEditorClosedDuringASlowCheckHearsNothing)
{
    LocalHttpServer server ([] (const juce::String&) { return LocalHttpServer::Reply::stalled(); });
    pointAt (server.address ("/zmk-vell"));

    auto reports = std::make_shared<Reports>();
    {
        auto editor = makeEditor (*processor, reports);
        editor->startUpdateCheck (false);
        editor->startUpdateCheck (false); // one check at a time
        MessagePump::until ([&] { return server.getNumConnections() > 0; });
    }
    EXPECT_TRUE (AsyncUrl::waitForAllFetches (15000));
    MessagePump::forMs (50);
    EXPECT_TRUE (reports->answers.empty());
    EXPECT_EQ (server.getNumConnections(), 1);
}

TEST_F (UpdateCheckerTest, TheRefreshChecksOnlyWhenTheDayIsOver)
{
    LocalHttpServer server ([] (const juce::String&) { return LocalHttpServer::Reply::http (200, page ("2.0.2").toStdString()); });
    pointAt (server.address ("/zmk-vell"));
    setGlobal (3, 1);

    // Answered an hour ago: the refresh's check at its 30th tick stays home.
    store ("2.0.2", juce::String (juce::Time::currentTimeMillis() - 3600'000), "");
    {
        auto reports = std::make_shared<Reports>();
        auto editor = makeEditor (*processor, reports);
        for (int i = 0; i < 40; ++i)
            editor->runRefreshTick();
        MessagePump::forMs (50);
        EXPECT_EQ (server.getNumConnections(), 0);
    }

    // Never asked: it asks once.
    store ("2.0.2", "", "");
    auto reports = std::make_shared<Reports>();
    auto editor = makeEditor (*processor, reports);
    for (int i = 0; i < 40; ++i)
        editor->runRefreshTick();
    MessagePump::until ([&] { return ! reports->answers.empty(); });
    EXPECT_EQ (server.getNumConnections(), 1);
    EXPECT_EQ (reports->answers, std::vector<bool> { true });
}

TEST_F (UpdateCheckerTest, AutomaticChecksAskOnceADayTheButtonAlways)
{
    LocalHttpServer server ([&] (const juce::String&) { return LocalHttpServer::Reply::http (200, page ("2.0.2").toStdString()); });
    pointAt (server.address ("/zmk-vell"));
    const juce::int64 now = 1'800'000'000'000;
    using Start = UpdateChecker::Start;

    AsyncUrl fetcher;
    UpdateChecker checker (fetcher, 2);
    checker.clock = [&] { return now; };
    checker.figures = knownComputer();
    const auto waitForEnd = [&] { MessagePump::until ([&] { return ! fetcher.isThreadRunning(); }); };

    store ("2.0.2", juce::String (now - 3600'000), "");
    EXPECT_TRUE (checker.start (true, 1) == Start::notDue);
    EXPECT_TRUE (checker.start (false, 1) == Start::asked);
    EXPECT_TRUE (checker.start (false, 1) == Start::running);
    waitForEnd();

    // A request that got no answer counts too: no second one the same day.
    store ("2.0.2", "", juce::String (now - 60'000));
    EXPECT_TRUE (checker.start (true, 1) == Start::notDue);

    store ("2.0.2", juce::String (now - UpdateCheck::automaticInterval), "");
    EXPECT_TRUE (checker.start (true, 1) == Start::asked);
    waitForEnd();
    EXPECT_EQ (UpdateCheck::readStoredAttempt(), juce::String (now));
    EXPECT_EQ (server.getNumConnections(), 2);
    EXPECT_TRUE (server.getRequests()[0].contains ("&format=VST3&cpu_speed=2096&"));
}

// A stored last answer is the latest version only when it reads as one (the
// settings file may be damaged or come from an imported package).
TEST_F (UpdateCheckerTest, AStoredTextThatIsNoVersionIsNotTheLatestVersion)
{
    struct Case { const char* stored; const char* latest; };
    for (const auto& c : { Case { "<b>9</b>", "2.0.2" }, Case { "2.0.2 beta", "2.0.2" }, Case { "", "2.0.2" },
                           Case { "2.1.7", "2.1.7" }, Case { "1.9", "1.9" } })
    {
        store (c.stored, "1000", "");
        TestProductEditor editor (*processor);
        EXPECT_EQ (editor.getLatestVersion(), juce::String (c.latest)) << c.stored;
        EXPECT_FALSE (editor.isUpdateAvailable()) << c.stored;
    }
}
