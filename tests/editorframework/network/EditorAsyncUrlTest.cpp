/*
 * Tests AsyncUrl against a LocalHttpServer on 127.0.0.1. Each test starts a fetch, pumps the
 * message loop until the fetch thread ends, then compares what a Recorder listener collected. The
 * fixture clears http_proxy before each test and afterwards waits for the fetches of every
 * instance, so no fetch outlives its test. The cases cover how replies map to callbacks, the
 * request line, redirects, stale text after a failure, duplicate and removed listeners, a refused
 * second start, cancelling by destruction or cancel(), and a substituted transport.
 */
#include "framework/editor/network/AsyncUrl.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** Records what the fetcher reports. */
struct Recorder : public AsyncUrl::Listener
{
    // Each callback appends a tagged string, so the outcome of one fetch compares as a single
    // joined string.
    void urlTextReceived (AsyncUrl*, const juce::String& t) override  { events.add ("text:" + t); }
    void urlImageReceived (AsyncUrl*, const juce::Image& i) override
    {
        events.add ("image:" + juce::String (i.getWidth()) + "x" + juce::String (i.getHeight()));
    }
    void urlFailed (AsyncUrl*, const juce::String& s) override         { events.add ("failed:" + s); }
    // Progress is only counted, so the expected strings do not depend on how many pieces the body
    // arrived in.
    void urlProgress (AsyncUrl*, float) override                       { ++progressCalls; }

    juce::StringArray events;
    int progressCalls = 0;
};

class AsyncUrlTest : public ::testing::Test
{
protected:
    // JUCE's own network code and ours both honour the proxy variable; the
    // server is local.
    void SetUp() override { ::unsetenv ("http_proxy"); }

    // waitForAllFetches is static and covers fetches of any instance, so a fetch still running
    // cannot call into a Recorder or server that a later test no longer has.
    void TearDown() override { EXPECT_TRUE (AsyncUrl::waitForAllFetches (15000)); }

    /** Starts a fetch and pumps until one result arrived. */
    static juce::String fetchOnce (AsyncUrl& fetcher, Recorder& recorder, const juce::String& address,
                                   int mode = AsyncUrl::textMode)
    {
        // Cleared first, so the returned string holds only this fetch's events; tests that reuse
        // one recorder for several fetches rely on this.
        recorder.events.clear();
        // createWithoutParsing keeps the address as written, so escapes such as %20 and %2b reach
        // the server as they are.
        EXPECT_TRUE (fetcher.start (juce::URL::createWithoutParsing (address), mode));
        // This waits for the thread to end, not for an event, so a mode that reports nothing still
        // returns, with an empty string.
        MessagePump::until ([&] { return ! fetcher.isThreadRunning(); }, 20000);
        return recorder.events.joinIntoString ("|");
    }

    static std::string pngBytes()
    {
        // A cleared 3 by 2 ARGB image; the "png" case expects image:3x2 from exactly these sizes.
        juce::Image image (juce::Image::ARGB, 3, 2, true);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }
};
} // namespace

TEST_F (AsyncUrlTest, RepliesReachTheRightCallbackWithTheRightArgument)
{
    // One byte over the text limit, used both with a length header and with a body read until the
    // connection closes.
    const std::string big (AsyncUrl::maxTextBytes + 1, 'x');

    struct Case
    {
        const char* name;
        LocalHttpServer::Reply reply;
        int mode;
        juce::String expected;
    };

    // Failures carry the status code, and 0 when no HTTP status was read (not HTTP, an https
    // redirect). Image mode reports an image even for a 404 or undecodable bytes, as 0x0. Mode 7
    // reports nothing at all.
    const Case cases[] = {
        { "answer", LocalHttpServer::Reply::http (200, "Latest version: 2.1.0"), AsyncUrl::textMode, "text:Latest version: 2.1.0" },
        { "not found with a page", LocalHttpServer::Reply::http (404, "<html>missing</html>"), AsyncUrl::textMode, "failed:404" },
        { "empty body", LocalHttpServer::Reply::http (200, ""), AsyncUrl::textMode, "failed:200" },
        { "cut at the zero byte", LocalHttpServer::Reply::http (200, std::string ("ab\0cd", 5)), AsyncUrl::textMode, "text:ab" },
        // Only well-formed UTF-8 is text; no guess at another encoding.
        { "not UTF-8", LocalHttpServer::Reply::http (200, "caf\xe9"), AsyncUrl::textMode, "failed:200" },
        { "overlong form", LocalHttpServer::Reply::http (200, "a\xe0\x80\xaf" "b"), AsyncUrl::textMode, "failed:200" },
        { "only 200 is an answer", LocalHttpServer::Reply::http (203, "x"), AsyncUrl::textMode, "failed:203" },
        { "image with another status", LocalHttpServer::Reply::http (404, pngBytes()), AsyncUrl::imageMode, "image:0x0" },
        { "body beyond the limit", LocalHttpServer::Reply::http (200, big), AsyncUrl::textMode, "failed:200" },
        { "body beyond the limit without a length",
          LocalHttpServer::Reply::raw ("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big), AsyncUrl::textMode, "failed:200" },
        { "chunked", LocalHttpServer::Reply::raw ("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"),
          AsyncUrl::textMode, "text:hello world" },
        { "broken chunks", LocalHttpServer::Reply::raw ("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n"),
          AsyncUrl::textMode, "failed:200" },
        { "not HTTP at all", LocalHttpServer::Reply::raw ("hello there\r\n\r\n"), AsyncUrl::textMode, "failed:0" },
        { "server error", LocalHttpServer::Reply::http (500, "oops"), AsyncUrl::textMode, "failed:500" },
        { "redirect to https", LocalHttpServer::Reply::http (302, "", "Location: https://127.0.0.1/\r\n"), AsyncUrl::textMode, "failed:0" },
        { "tiny image", LocalHttpServer::Reply::http (200, "abcd"), AsyncUrl::imageMode, "image:0x0" },
        { "undecodable image", LocalHttpServer::Reply::http (200, "abcdefgh"), AsyncUrl::imageMode, "image:0x0" },
        { "png", LocalHttpServer::Reply::http (200, pngBytes()), AsyncUrl::imageMode, "image:3x2" },
        { "another mode", LocalHttpServer::Reply::http (200, "x"), 7, "" },
    };

    for (const auto& c : cases)
    {
        // Captures c by reference; the server lives only for this iteration, so the reference
        // stays valid.
        LocalHttpServer server ([&c] (const juce::String&) { return c.reply; });
        ASSERT_TRUE (server.isListening());

        AsyncUrl fetcher;
        Recorder recorder;
        fetcher.addListener (&recorder);

        // The case name is streamed so that a failing case can be identified.
        EXPECT_EQ (fetchOnce (fetcher, recorder, server.address ("/check?a=1"), c.mode), c.expected) << c.name;
    }
}

TEST_F (AsyncUrlTest, SendsAPlainGetOfThePathAndQuery)
{
    LocalHttpServer server ([] (const juce::String&) { return LocalHttpServer::Reply::http (200, "ok"); });
    AsyncUrl fetcher;
    Recorder recorder;
    fetcher.addListener (&recorder);

    // The escaped query must appear byte for byte in the request line, neither decoded nor encoded
    // again.
    fetchOnce (fetcher, recorder, server.address ("/zmk-vell?product=ZMK%20Vell&x=a%2bb"));
    ASSERT_EQ (server.getRequests().size(), 1);
    EXPECT_EQ (server.getRequests()[0], "GET /zmk-vell?product=ZMK%20Vell&x=a%2bb HTTP/1.1");
}

TEST_F (AsyncUrlTest, FollowsARedirectOnTheSameServer)
{
    LocalHttpServer server ([] (const juce::String& line)
    {
        // The first request gets a 301 with a relative Location; the follow-up to /new gets 200,
        // and only the final text is reported.
        if (line.startsWith ("GET /old"))
            return LocalHttpServer::Reply::http (301, "", "Location: /new\r\n");

        return LocalHttpServer::Reply::http (200, "moved here");
    });

    AsyncUrl fetcher;
    Recorder recorder;
    fetcher.addListener (&recorder);

    EXPECT_EQ (fetchOnce (fetcher, recorder, server.address ("/old")), "text:moved here");
}

TEST_F (AsyncUrlTest, AFailureAfterASuccessNeverReportsTheEarlierText)
{
    AsyncUrl fetcher;
    Recorder recorder;
    fetcher.addListener (&recorder);

    {
        LocalHttpServer server ([] (const juce::String&) { return LocalHttpServer::Reply::http (200, "Latest version: 2.1.0"); });
        EXPECT_EQ (fetchOnce (fetcher, recorder, server.address()), "text:Latest version: 2.1.0");
        EXPECT_EQ (fetcher.getText(), "Latest version: 2.1.0");
    }

    // A port with nothing listening, so the connect is refused: status 0, and getText is emptied
    // rather than keeping the earlier answer.
    const auto refused = "http://127.0.0.1:" + juce::String (LocalHttpServer::findClosedPort()) + "/";
    EXPECT_EQ (fetchOnce (fetcher, recorder, refused), "failed:0");
    EXPECT_EQ (fetcher.getStatusCode(), 0);
    EXPECT_TRUE (fetcher.getText().isEmpty());

    // Addresses the fetcher cannot speak fail the same way.
    EXPECT_EQ (fetchOnce (fetcher, recorder, "https://127.0.0.1/"), "failed:0");
    // Unsupported schemes fail like a refused connection, with status 0.
    EXPECT_EQ (fetchOnce (fetcher, recorder, "ftp://127.0.0.1/"), "failed:0");
}

TEST_F (AsyncUrlTest, AListenerAddedTwiceIsToldOnceAndARemovedOneNotAtAll)
{
    LocalHttpServer server ([] (const juce::String&) { return LocalHttpServer::Reply::http (200, "x"); });
    AsyncUrl fetcher;
    Recorder once, removed;
    fetcher.addListener (&once);
    // The second add of the same listener is ignored, so only one text:x event arrives.
    fetcher.addListener (&once);
    fetcher.addListener (&removed);
    fetcher.removeListener (&removed);

    EXPECT_EQ (fetchOnce (fetcher, once, server.address()), "text:x");
    EXPECT_TRUE (removed.events.isEmpty());
}

TEST_F (AsyncUrlTest, ASecondStartWhileAFetchIsPendingIsRefused)
{
    // A stalled reply keeps the first fetch running, so the second start meets a running thread;
    // cancel has stopped the thread by the time it returns.
    LocalHttpServer server ([] (const juce::String&) { return LocalHttpServer::Reply::stalled(); });
    AsyncUrl fetcher;

    EXPECT_TRUE (fetcher.start (juce::URL (server.address()), AsyncUrl::textMode));
    EXPECT_TRUE (fetcher.isThreadRunning());
    EXPECT_FALSE (fetcher.start (juce::URL (server.address()), AsyncUrl::textMode));
    fetcher.cancel();
    EXPECT_FALSE (fetcher.isThreadRunning());
}

TEST_F (AsyncUrlTest, DestroyedWhileTheServerStallsItReturnsAtOnceAndTellsNobody)
{
    LocalHttpServer server ([] (const juce::String&) { return LocalHttpServer::Reply::stalled(); });
    Recorder recorder;

    auto fetcher = std::make_unique<AsyncUrl>();
    fetcher->addListener (&recorder);
    ASSERT_TRUE (fetcher->start (juce::URL (server.address()), AsyncUrl::textMode));
    // Waits until the connection is accepted, so the destruction happens during the read and not
    // before the connect.
    MessagePump::until ([&] { return server.getNumConnections() > 0; });

    const auto start = juce::Time::getMillisecondCounterHiRes();
    fetcher.reset();
    // The 100 ms bound shows the destructor does not wait for the blocked read to end.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 100.0);

    // The fetch notices the cancel within its poll slice and ends; nothing
    // is delivered to the listener of the object that is gone.
    EXPECT_TRUE (AsyncUrl::waitForAllFetches (2000));
    // Pumping lets any queued callback be delivered before the check that nothing arrived.
    MessagePump::forMs (100);
    EXPECT_TRUE (recorder.events.isEmpty());
}

TEST_F (AsyncUrlTest, ASlowAnswerToACancelledFetchIsNeverDelivered)
{
    // The answer trickles in; the owner gives up meanwhile and starts anew.
    LocalHttpServer slow ([] (const juce::String&)
    {
        auto r = LocalHttpServer::Reply::http (200, "old answer");
        // 4-byte pieces 40 ms apart: the 10 bytes of "old answer" come in three pieces over at
        // least 80 ms, so the answer is still arriving when the fetch is cancelled.
        r.chunkSize = 4;
        r.chunkDelayMs = 40;
        return r;
    });
    LocalHttpServer quick ([] (const juce::String&) { return LocalHttpServer::Reply::http (200, "new answer"); });

    AsyncUrl fetcher;
    Recorder recorder;
    fetcher.addListener (&recorder);

    ASSERT_TRUE (fetcher.start (juce::URL (slow.address()), AsyncUrl::textMode));
    // After cancel the thread has ended, so the next start inside fetchOnce is accepted.
    fetcher.cancel();
    EXPECT_EQ (fetchOnce (fetcher, recorder, quick.address()), "text:new answer");

    // Waits for the cancelled slow fetch as well, then pumps, so a late "old answer" would show up
    // among the events.
    EXPECT_TRUE (AsyncUrl::waitForAllFetches (5000));
    MessagePump::forMs (100);
    EXPECT_EQ (recorder.events.joinIntoString ("|"), "text:new answer");
}

TEST_F (AsyncUrlTest, AnInstalledTransportReplacesTheNetwork)
{
    AsyncUrl fetcher;
    Recorder recorder;
    fetcher.addListener (&recorder);

    juce::String asked;
    // The transport gets the URL, the limits, the cancel flag and a progress object, and stands in
    // for the network; it records the URL and the body limit it was given.
    fetcher.setTransport ([&asked] (const juce::URL& u, const HttpLimits& limits, const std::atomic<bool>&, const HttpProgress&)
    {
        asked = u.toString (true) + " " + juce::String ((juce::int64) limits.maxBodyBytes);
        HttpReply r;
        r.status = 200;
        r.body.append ("fake", 4);
        r.complete = true;
        return r;
    });

    EXPECT_EQ (fetchOnce (fetcher, recorder, "http://nowhere.example/x"), "text:fake");
    // A text-mode fetch passes maxTextBytes as the body limit to the transport.
    EXPECT_EQ (asked, "http://nowhere.example/x " + juce::String ((juce::int64) AsyncUrl::maxTextBytes));
}
