#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

/** The answer of one HTTP GET. */
struct HttpReply
{
    /** The final status (after redirects); 0 when no answer came: no
        connection, a refused or unsupported address, a timeout, a cancel
        before the status line, or a status line or header that is not
        well-formed UTF-8. */
    int status = 0;

    /** The body of a 200 reply; the body of any other status is not read. */
    juce::MemoryBlock body;

    /** The whole body of a 200 reply arrived within the size limit. False
        for every other status, and when the answer broke off, timed out or
        was longer than allowed; the body then holds what arrived and must
        not be taken as the answer. */
    bool complete = false;
};

/** The longest one GET may take, redirects included. The read timeout alone
    lets a server that sends a byte now and then keep a fetch (and the
    settings page's "Searching...") going for ever; an update page of a few
    kilobytes arrives in well under a second, so half a minute leaves room
    for a slow line and still ends every check. */
constexpr int httpDeadlineMs = 30 * 1000;

/** Limits of one GET. */
struct HttpLimits
{
    size_t maxBodyBytes = 256 * 1024;
    /** The longest wait for each address of the server to accept. */
    int connectTimeoutMs = 10000;
    /** The longest wait for the next bytes of the answer. */
    int readTimeoutMs = 10000;
    /** The longest the whole GET may take (name resolution aside). */
    int deadlineMs = httpDeadlineMs;
    int maxRedirects = 5;
};

/** Progress of a GET: bytes so far and the announced total (-1: unknown). */
using HttpProgress = std::function<void (juce::int64 done, juce::int64 total)>;

/** How a fetch reaches the server; tests install a fake. Runs on the fetch
    thread and must return soon after cancelled becomes true. */
using HttpTransport = std::function<HttpReply (const juce::URL&, const HttpLimits&,
                                               const std::atomic<bool>& cancelled, const HttpProgress&)>;

/** A plain-HTTP GET over a socket with a connect timeout per address, a
    read timeout, a deadline for the whole GET, a bounded answer and a cancel
    flag that every wait (the connect included) looks at at least every 20 ms.
    Only resolving the server's name blocks for as long as the system's
    resolver takes. Follows up to limits.maxRedirects redirects to http://
    addresses. Uses $http_proxy when it names an http:// proxy. An https://
    address fails with status 0 (the program carries no TLS). The status line
    and the headers must be well-formed UTF-8 (they are ASCII from any sound
    server); a reply with one that is not fails with status 0. */
HttpReply httpGet (const juce::URL& url, const HttpLimits& limits, const std::atomic<bool>& cancelled,
                   const HttpProgress& progress = {});

//==============================================================================
/** Fetches one web resource, a text or an image, in the background and tells
    its listeners on the message thread.

    The fetch runs on a thread of its own named "url" that is never killed:
    an AsyncUrl that goes away while its fetch still runs cancels it and
    waits at most teardownWaitMs for it to notice (every wait of the fetch
    looks at the flag within a few milliseconds; only a name resolution in
    progress does not); a fetch that outlives it holds nothing of it, ends by
    itself and tells nobody anything. Results
    are posted to the message thread and delivered only to an AsyncUrl that
    still exists and still waits for that fetch, so a late answer of a
    cancelled fetch is never taken for the answer of a newer one.

    Use it on the message thread only. */
class AsyncUrl : public juce::ChangeBroadcaster
{
public:
    /** Results arrive on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A text fetch succeeded: status 200 and a non-empty body (cut at
            its first zero byte) that is well-formed UTF-8. */
        virtual void urlTextReceived (AsyncUrl*, const juce::String& /*text*/) {}

        /** An image fetch ended; the image is empty when no decodable
            image arrived with status 200. */
        virtual void urlImageReceived (AsyncUrl*, const juce::Image&) {}

        /** A text fetch failed: any status but 200, an empty, incomplete or
            ill-formed body. The status code as decimal text ("404", "200"
            for a body that is no text, "0" when no answer came). */
        virtual void urlFailed (AsyncUrl*, const juce::String& /*statusCode*/) {}

        /** Progress of a text fetch as a fraction (0 when the total is not
            known). */
        virtual void urlProgress (AsyncUrl*, float /*fraction*/) {}
    };

    enum Mode
    {
        textMode = 0,
        imageMode = 1
    };

    static constexpr size_t maxTextBytes = 256 * 1024;
    static constexpr size_t maxImageBytes = 4 * 1024 * 1024;

    /** How long destruction waits for a cancelled fetch to end: long enough
        for any wait of it to notice the cancel, short enough that closing
        the window never feels it. */
    static constexpr int teardownWaitMs = 150;

    AsyncUrl();
    ~AsyncUrl() override;

    /** Adds a listener unless it is already there. */
    void addListener (Listener*);
    void removeListener (Listener*);

    /** Starts a fetch of address in the given mode (another mode fetches
        nothing and tells nobody). False, and nothing started, while a fetch
        of this object is still pending. */
    bool start (const juce::URL& address, int fetchMode);

    /** A fetch was started and its result has not been delivered yet. */
    bool isThreadRunning() const noexcept { return pending != nullptr; }

    /** Drops the pending fetch: its result is never delivered. */
    void cancel();

    int getMode() const noexcept                { return mode; }

    /** -1 while a fetch is pending; then the status of the last text fetch. */
    int getStatusCode() const noexcept          { return statusCode; }

    /** The text of the last successful text fetch. */
    const juce::String& getText() const noexcept { return text; }
    const juce::URL& getUrl() const noexcept    { return url; }

    /** The road to the server for the next fetches (tests); an empty
        function restores httpGet. */
    void setTransport (HttpTransport transport);

    /** The time limits of the next fetches (tests shorten them); the body
        limit stays the mode's own. */
    void setTimeLimits (const HttpLimits& timeLimits) { limits = timeLimits; }

    /** Waits until no fetch thread of the process runs any more, at most
        timeoutMs (-1: no limit). True when none runs. For tests, and for the
        last user of the program's code before it is unloaded. */
    static bool waitForAllFetches (int timeoutMs);

    struct Job;

private:
    friend struct Job;
    struct Result;
    void deliver (const Result&);
    void deliverProgress (float fraction);

    juce::Array<Listener*> listeners;
    int mode = textMode;
    int statusCode = 0;
    juce::URL url;
    juce::String text;
    HttpTransport transport;
    HttpLimits limits;
    juce::ReferenceCountedObjectPtr<Job> pending;
    /** The latest fetch started, running or not: destruction waits for it. */
    juce::ReferenceCountedObjectPtr<Job> lastJob;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AsyncUrl)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncUrl)
};
