/*
 * Fetches a plain-HTTP address on a background thread and hands the text or image to the message
 * thread. httpGet parses the address, uses an http_proxy setting, sends a GET with Connection:
 * close and follows http redirects up to a limit. It then reads a length-delimited, chunked or
 * close-delimited body under a byte cap through a SocketReader, which waits in short polls so that
 * a cancel flag takes effect. AsyncUrl::start builds a reference-counted Job and gives it to the
 * process-wide FetchThreads. The Job posts progress and its Result with callAsync, and these reach
 * listeners only while the owner exists and still has that Job pending.
 */
#include "framework/editor/AsyncUrl.h"

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>

namespace
{
// Timeouts are counted in empty poll slices of this length, so a 1000 ms timeout gives up after 20
// empty polls; the cancel flag is looked at between slices.
constexpr int pollSliceMs = 50;

/** Bytes from the network as text: UTF-8 when they are valid UTF-8, else
    one character per byte (a server's Latin-1 page stays readable and never
    reaches JUCE's UTF-8 decoding invalid). */
juce::String textFromBytes (const char* bytes, size_t size)
{
    // An empty input gives an empty string without reading bytes.
    if (size == 0)
        return {};

    if (juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return juce::String::fromUTF8 (bytes, (int) size);

    juce::String text;
    // Each byte becomes the code point of the same value (0xE9 gives U+00E9), and such a character
    // needs at most two UTF-8 bytes.
    text.preallocateBytes (size * 2);

    for (size_t i = 0; i < size; ++i)
        text += (juce::juce_wchar) (unsigned char) bytes[i];

    return text;
}
// Caps one header line and, in httpGet, the sum of all header lines.
constexpr size_t maxHeaderBytes = 32 * 1024;

/** Reads from a connected socket with a deadline per wait and a cancel
    flag looked at between short polls. */
class SocketReader
{
public:
    // Holds references only, so the socket and the flag must outlive the reader; the buffer starts
    // empty, so the first next() fills it.
    SocketReader (juce::StreamingSocket& s, int timeoutMs, const std::atomic<bool>& cancelFlag)
        : socket (s), readTimeoutMs (timeoutMs), cancelled (cancelFlag) {}

    /** One byte; false at the end of the stream, a timeout or a cancel. */
    bool next (char& c)
    {
        if (pos == filled && ! fill())
            return false;

        c = buffer[pos++];
        return true;
    }

    /** A line without its CR LF; false when none could be read within max. */
    bool readLine (juce::String& line, size_t max)
    {
        // Bytes are collected raw and decoded once per line, so a UTF-8 character split across two
        // reads still decodes whole.
        std::string s;
        char c = 0;

        while (next (c))
        {
            // LF ends a line; only a CR directly before it is dropped, and a CR elsewhere stays in
            // the line.
            if (c == '\n')
            {
                if (! s.empty() && s.back() == '\r')
                    s.pop_back();

                line = textFromBytes (s.data(), s.size());
                return true;
            }

            // Checked before appending, so with max 2 the line "ab" followed by LF succeeds while
            // "abc" fails at its third byte.
            if (s.size() >= max)
                return false;

            s += c;
        }

        // The stream ended, timed out or was cancelled before an LF, so a last line without LF is
        // discarded.
        return false;
    }

    /** Appends up to n bytes (or to the end of the stream when n < 0) to out,
        refusing to grow out beyond max. Returns true when n bytes (or the
        whole stream) arrived within max. */
    bool read (juce::int64 n, juce::MemoryBlock& out, size_t max, const HttpProgress& progress, juce::int64 total)
    {
        // got counts only this call's bytes; out may already hold earlier chunks, and max applies
        // to out's whole size.
        juce::int64 got = 0;

        for (;;)
        {
            if (n >= 0 && got >= n)
                return true;

            // With n < 0 success needs an orderly close by the peer; a timeout, error or cancel
            // gives false. With n >= 0, running out first always fails.
            if (pos == filled && ! fill())
                return n < 0 && endOfStream;

            auto take = filled - pos;

            if (n >= 0)
                take = (size_t) juce::jmin ((juce::int64) take, n - got);

            // Checked before appending, so out never passes max; pieces appended in earlier passes
            // stay in it.
            if (out.getSize() + take > max)
                return false;

            out.append (buffer + pos, take);
            pos += take;
            got += (juce::int64) take;

            // Reports out's total size rather than got, after every piece.
            if (progress)
                progress ((juce::int64) out.getSize(), total);
        }
    }

    // Set when recv returns 0, which lets read tell a peer's close from a timeout or an error.
    bool endOfStream = false;

private:
    bool fill()
    {
        // Emptied first, so after a failure the next call tries to fill again.
        pos = filled = 0;
        int waited = 0;
        const int fd = socket.getRawSocketHandle();

        while (! cancelled.load())
        {
            pollfd pfd { fd, POLLIN, 0 };
            const int ready = ::poll (&pfd, 1, pollSliceMs);

            if (ready < 0 && errno == EINTR)
                continue;

            if (ready < 0)
                return false;

            // The wait counter restarts on every fill, so a peer that sends slowly but steadily
            // never times out.
            if (ready == 0)
            {
                waited += pollSliceMs;

                if (waited >= readTimeoutMs)
                    return false;

                continue;
            }

            // MSG_DONTWAIT keeps recv from blocking after poll said readable; EAGAIN just goes
            // back to polling.
            const auto n = ::recv (fd, buffer, sizeof (buffer), MSG_DONTWAIT);

            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;

            if (n == 0)
                endOfStream = true;

            // A close and an error both end the read; only endOfStream tells them apart.
            if (n <= 0)
                return false;

            filled = (size_t) n;
            return true;
        }

        return false;
    }

    juce::StreamingSocket& socket;
    const int readTimeoutMs;
    const std::atomic<bool>& cancelled;
    char buffer[8192];
    size_t pos = 0, filled = 0;
};

/** Sends all bytes; never raises SIGPIPE (a peer that closed early must
    not take the host down). */
bool sendAll (juce::StreamingSocket& socket, const std::string& bytes, int timeoutMs, const std::atomic<bool>& cancelled)
{
    const int fd = socket.getRawSocketHandle();
    size_t sent = 0;
    // Unlike fill, the wait is counted over the whole send, not restarted after each partial send.
    int waited = 0;

    while (sent < bytes.size())
    {
        if (cancelled.load() || waited >= timeoutMs)
            return false;

        pollfd pfd { fd, POLLOUT, 0 };
        const int ready = ::poll (&pfd, 1, pollSliceMs);

        // A poll error other than EINTR aborts; EINTR counts as a spent slice, like an empty poll.
        if (ready < 0 && errno != EINTR)
            return false;

        if (ready <= 0)
        {
            waited += pollSliceMs;
            continue;
        }

        const auto n = ::send (fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);

        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;

        // With bytes left, a send that moved nothing is a failure.
        if (n <= 0)
            return false;

        sent += (size_t) n;
    }

    return true;
}

struct HttpAddress
{
    // hostAndPort is the authority as written (Host header, proxy-form target); target is path and
    // query, always starting with '/'.
    juce::String host, hostAndPort, target;
    int port = 80;
};

/** Splits "http://host[:port][/path][?query]"; false for anything else. */
bool parseHttpAddress (const juce::String& address, HttpAddress& out)
{
    if (! address.startsWithIgnoreCase ("http://"))
        return false;

    const auto rest = address.substring (7);
    // The authority ends at the first '/', '?' or '#'.
    const int end = [&rest]
    {
        for (int i = 0; i < rest.length(); ++i)
            if (rest[i] == '/' || rest[i] == '?' || rest[i] == '#')
                return i;

        return rest.length();
    }();

    out.hostAndPort = rest.substring (0, end);
    out.target = rest.substring (end).upToFirstOccurrenceOf ("#", false, false);

    if (out.target.isEmpty() || out.target.startsWithChar ('?'))
        out.target = "/" + out.target;

    // No user names in addresses, no blanks or controls in the request line.
    if (out.hostAndPort.isEmpty() || out.hostAndPort.containsChar ('@'))
        return false;

    // The whole address, fragment included, is checked: any space, control character or DEL
    // rejects it.
    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= 0x20 || *p == 0x7f)
            return false;

    out.host = out.hostAndPort;
    out.port = 80;

    if (out.hostAndPort.containsChar (':'))
    {
        // The last colon splits off the port; "host:" fails on the empty port, and 759 then keeps
        // only ports 1 to 65535.
        const auto portText = out.hostAndPort.fromLastOccurrenceOf (":", false, false);

        if (! portText.containsOnly ("0123456789") || portText.isEmpty() || portText.length() > 5)
            return false;

        out.host = out.hostAndPort.upToLastOccurrenceOf (":", false, false);
        out.port = portText.getIntValue();
    }

    return out.host.isNotEmpty() && out.port > 0 && out.port < 65536;
}

// First header whose trimmed name before the first colon matches, ignoring case; an absent header
// and an empty value both give an empty string.
juce::String headerValue (const juce::StringArray& lines, const juce::String& name)
{
    for (auto& l : lines)
        if (l.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase (name))
            return l.fromFirstOccurrenceOf (":", false, false).trim();

    return {};
}

/** Reads a chunked body into out; false when it broke off or grew beyond max. */
bool readChunkedBody (SocketReader& reader, juce::MemoryBlock& out, size_t max, const HttpProgress& progress)
{
    // Each chunk is a hex size line (extensions after ';' ignored), that many bytes, then an empty
    // line.
    for (;;)
    {
        juce::String sizeLine;

        if (! reader.readLine (sizeLine, 1024))
            return false;

        const auto sizeText = sizeLine.upToFirstOccurrenceOf (";", false, false).trim();

        // At most 15 hex digits keep the value within 60 bits, so getHexValue64 cannot overflow.
        if (sizeText.isEmpty() || ! sizeText.containsOnly ("0123456789abcdefABCDEF") || sizeText.length() > 15)
            return false;

        const auto size = sizeText.getHexValue64();

        // The zero-size chunk ends the body; the trailer and final line are left unread since the
        // connection is closed anyway.
        if (size == 0)
            return true; // trailers are not needed

        if (out.getSize() + (size_t) size > max)
            return false;

        // Total is passed as -1, which the Job's progress handler turns into fraction 0.
        if (! reader.read (size, out, max, progress, -1))
            return false;

        juce::String crlf;

        // The data must be followed by an empty line; "\r\n" passes, since the CR is dropped
        // before the length matters.
        if (! reader.readLine (crlf, 2) || crlf.isNotEmpty())
            return false;
    }
}
} // namespace

// Early returns keep whatever the reply holds: status 0 before any status line, complete false
// until a body is fully read.
HttpReply httpGet (const juce::URL& startUrl, const HttpLimits& limits, const std::atomic<bool>& cancelled,
                   const HttpProgress& progress)
{
    HttpReply reply;
    auto address = startUrl.toString (true);

    // At most maxRedirects redirects are followed, because the last pass never continues; its
    // response is read even when it is a 3xx.
    for (int redirect = 0; redirect <= limits.maxRedirects; ++redirect)
    {
        HttpAddress target;

        // A cancel or a bad address on a later pass returns a reply that may still carry the
        // status of a redirect.
        if (cancelled.load() || ! parseHttpAddress (address, target))
            return reply;

        // The same proxy JUCE's own network code would use.
        juce::String connectHost = target.host;
        int connectPort = target.port;
        auto requestTarget = target.target;
        HttpAddress proxy;

        if (parseHttpAddress (juce::String::fromUTF8 (std::getenv ("http_proxy")), proxy))
        {
            connectHost = proxy.host;
            connectPort = proxy.port;
            requestTarget = "http://" + target.hostAndPort + target.target;
        }

        juce::StreamingSocket socket;

        if (! socket.connect (connectHost, connectPort, limits.connectTimeoutMs) || cancelled.load())
            return reply;

        const auto request = "GET " + requestTarget + " HTTP/1.1\r\n"
                             "Host: " + target.hostAndPort + "\r\n"
                             "User-Agent: ZMK Vell/2.0.2\r\n"
                             "Accept: */*\r\n"
                             "Connection: close\r\n\r\n";
        const auto requestBytes = request.toStdString();

        if (! sendAll (socket, requestBytes, limits.connectTimeoutMs, cancelled))
            return reply;

        SocketReader reader (socket, limits.readTimeoutMs, cancelled);
        juce::String statusLine;

        if (! reader.readLine (statusLine, 1024) || ! statusLine.startsWith ("HTTP/"))
            return reply;

        // The three characters after the first space: "HTTP/1.1 404 Not Found" gives 404.
        const int status = statusLine.fromFirstOccurrenceOf (" ", false, false).substring (0, 3).getIntValue();

        if (status < 100 || status > 999)
            return reply;

        juce::StringArray headers;
        size_t headerBytes = 0;

        for (;;)
        {
            juce::String line;

            if (! reader.readLine (line, maxHeaderBytes))
                return reply;

            if (line.isEmpty())
                break;

            // Counts the UTF-8 bytes of each line without its line end, against the same cap as a
            // single line.
            headerBytes += (size_t) line.getNumBytesAsUTF8();

            if (headerBytes > maxHeaderBytes)
                return reply;

            headers.add (line);
        }

        // Set only once the headers are complete, so a reply whose body fails still reports the
        // status.
        reply.status = status;

        if (status >= 300 && status < 400)
        {
            auto location = headerValue (headers, "Location");

            if (location.startsWithChar ('/') && ! location.startsWith ("//"))
                location = "http://" + target.hostAndPort + location;

            // Without a Location, or with the redirect budget spent, the 3xx response's own body
            // is read as the answer.
            if (location.isNotEmpty() && redirect < limits.maxRedirects)
            {
                if (! location.startsWithIgnoreCase ("http://"))
                {
                    // An https target cannot be followed: no answer.
                    reply.status = 0;
                    return reply;
                }

                address = location;
                continue;
            }
        }

        const auto lengthText = headerValue (headers, "Content-Length");
        const bool chunked = headerValue (headers, "Transfer-Encoding").containsIgnoreCase ("chunked");

        // Chunked encoding wins over Content-Length when both are present.
        if (chunked)
        {
            reply.complete = readChunkedBody (reader, reply.body, limits.maxBodyBytes, progress);
        }
        else if (lengthText.isNotEmpty())
        {
            const auto length = lengthText.getLargeIntValue();

            // Digits only, so "12abc" is refused even though getLargeIntValue would read 12; the
            // cap is checked before any byte is read.
            if (! lengthText.containsOnly ("0123456789") || length < 0 || (juce::uint64) length > limits.maxBodyBytes)
                return reply;

            reply.complete = reader.read (length, reply.body, limits.maxBodyBytes, progress, length);
        }
        else
        {
            // Neither length nor chunking: the body runs until the peer closes the connection, and
            // it is complete only after that close.
            reply.complete = reader.read (-1, reply.body, limits.maxBodyBytes, progress, -1);
        }

        // A cancel marks the body incomplete even when every byte arrived.
        if (cancelled.load())
            reply.complete = false;

        return reply;
    }

    // Reached only when limits.maxRedirects is negative, because the loop then never runs.
    return reply;
}

//==============================================================================
/** The result of one fetch, handed to the message thread. */
struct AsyncUrl::Result
{
    int mode = textMode;
    // Set only in text mode: the last response's status, 0 when no status line was read.
    int status = 0;
    // In text mode this needs non-empty text and a status of 1 to 399; in image mode it is set
    // true after any fetch, even when the image is invalid.
    bool success = false;
    juce::String text;
    juce::Image image;
};

/** One fetch: shared by the fetch thread and the message thread's delivery;
    lives as long as either needs it. */
struct AsyncUrl::Job : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<Job>;

    // Filled by start on the message thread before the thread is launched.
    juce::URL url;
    int mode = textMode;
    HttpTransport transport;
    juce::WeakReference<AsyncUrl> owner;
    // Set by AsyncUrl::cancel or by FetchThreads at unload; the transport's loops read it between
    // waits.
    std::atomic<bool> cancelled { false };

    // Runs on the fetch thread and reaches the owner only through messages posted to the message
    // thread.
    void run()
    {
        HttpLimits limits;
        // Image and text fetches get separate body caps.
        limits.maxBodyBytes = mode == imageMode ? maxImageBytes : maxTextBytes;

        // self keeps the Job alive inside posted messages after both the thread and the owner have
        // let it go.
        const Ptr self (this);
        double lastProgressMs = 0.0;

        HttpProgress progress;

        // Image fetches pass an empty handler, which SocketReader::read tests before calling.
        if (mode == textMode)
        {
            progress = [self, &lastProgressMs] (juce::int64 done, juce::int64 total)
            {
                // At most ten reports a second reach the message thread.
                const auto now = juce::Time::getMillisecondCounterHiRes();

                // Throttled to one report per 100 ms except the final one where done equals total;
                // with total -1 no report is exempt.
                if (now - lastProgressMs < 100.0 && done != total)
                    return;

                lastProgressMs = now;
                const float fraction = total > 0 ? (float) done / (float) total : 0.0f;

                juce::MessageManager::callAsync ([self, fraction]
                {
                    // Delivered only while the owner exists and this Job is still its pending one,
                    // so a cancelled or replaced Job's messages are dropped.
                    if (auto* o = self->owner.get())
                        if (o->pending == self)
                            o->deliverProgress (fraction);
                });
            };
        }

        Result result;
        result.mode = mode;

        // Any other mode fetches nothing; its empty result only clears pending on delivery, since
        // deliver calls no listener for it.
        if (mode == textMode || mode == imageMode)
        {
            // A transport set through setTransport replaces httpGet, with the same limits, flag
            // and progress handler.
            const auto reply = transport ? transport (url, limits, cancelled, progress)
                                         : httpGet (url, limits, cancelled, progress);

            // A cancelled fetch posts nothing; cancel has already cleared pending.
            if (cancelled.load())
                return;

            if (mode == textMode)
            {
                result.status = reply.status;

                if (reply.complete)
                {
                    const auto* bytes = static_cast<const char*> (reply.body.getData());
                    const auto size = reply.body.getSize();
                    size_t length = 0;

                    // The text ends at the first zero byte, so a body containing NUL is cut there.
                    while (length < size && bytes[length] != 0)
                        ++length;

                    result.text = textFromBytes (bytes, length);
                }

                // A 404 page with a body fails here, and so does an empty 200.
                result.success = result.text.isNotEmpty() && reply.status >= 1 && reply.status <= 399;
            }
            else
            {
                // Bodies under 5 bytes are not decoded and leave a null image.
                if (reply.complete && reply.body.getSize() >= 5)
                    result.image = juce::ImageFileFormat::loadFrom (reply.body.getData(), reply.body.getSize());

                result.success = true;
            }
        }

        if (cancelled.load())
            return;

        juce::MessageManager::callAsync ([self, result]
        {
            if (auto* o = self->owner.get())
                if (o->pending == self)
                    o->deliver (result);
        });
    }
};

namespace
{
class FetchThread : public juce::Thread
{
public:
    // Holds a reference, so the Job lives until the thread object is deleted.
    explicit FetchThread (AsyncUrl::Job* j) : juce::Thread ("url"), job (j) {}

    void run() override { job->run(); }

    // Only sets the flag; the thread ends once the fetch loops notice it.
    void cancel() { job->cancelled = true; }

private:
    juce::ReferenceCountedObjectPtr<AsyncUrl::Job> job;
};

/** Every fetch thread of the process. Finished threads are deleted at the
    next start; at unload the remaining ones are cancelled and joined (never
    killed: a killed thread takes the host with it), so no thread runs in
    this code after it is gone. */
class FetchThreads
{
public:
    static FetchThreads& get()
    {
        // Built on first use; objects whose construction finished after it are destroyed before
        // it.
        static FetchThreads instance;
        return instance;
    }

    ~FetchThreads()
    {
        // Every Job is flagged before any join, so all threads wind down together rather than one
        // after another; the wait has no time limit.
        const juce::ScopedLock sl (lock);

        for (auto* t : threads)
        {
            t->cancel();
            t->signalThreadShouldExit();
        }

        for (auto* t : threads)
            t->waitForThreadToExit (-1);
    }

    void launch (AsyncUrl::Job* job)
    {
        const juce::ScopedLock sl (lock);
        // Finished threads, and with them their Job references, are freed at the next launch.
        reapFinished();
        threads.add (new FetchThread (job))->startThread();
    }

    bool waitForAll (int timeoutMs)
    {
        // Polls every 5 ms and holds the lock only while checking; a negative timeout waits
        // forever.
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (;;)
        {
            {
                const juce::ScopedLock sl (lock);
                reapFinished();

                if (threads.isEmpty())
                    return true;
            }

            if (timeoutMs >= 0 && juce::Time::getMillisecondCounterHiRes() - start > timeoutMs)
                return false;

            juce::Thread::sleep (5);
        }
    }

    void reapFinished()
    {
        const juce::ScopedLock sl (lock);

        // Walks backwards so a removal does not shift entries still to be visited; CriticalSection
        // is re-entrant, so callers holding the lock may call this.
        for (int i = threads.size(); --i >= 0;)
            if (! threads.getUnchecked (i)->isThreadRunning())
                threads.remove (i);
    }

private:
    juce::CriticalSection lock;
    juce::OwnedArray<FetchThread> threads;
};
} // namespace

//==============================================================================
AsyncUrl::AsyncUrl()
{
    // Made before any fetch thread, so it is destroyed after every editor's
    // fetcher and after the objects JUCE keeps for the threads' own use.
    FetchThreads::get();
}

AsyncUrl::~AsyncUrl()
{
    // A running fetch keeps its Job, whose later messages find the owner gone.
    cancel();
    FetchThreads::get().reapFinished();
}

void AsyncUrl::addListener (Listener* l)
{
    // Null is ignored and a listener is added at most once.
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void AsyncUrl::removeListener (Listener* l)
{
    listeners.removeAllInstancesOf (l);
}

bool AsyncUrl::start (const juce::URL& address, int fetchMode)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (pending != nullptr)
        return false;

    mode = fetchMode;
    // -1 marks the status as unknown until a text result arrives; an image fetch keeps the
    // previous text.
    statusCode = -1;
    url = address;

    if (mode == textMode)
        text.clear();

    pending = new Job();
    pending->url = url;
    pending->mode = mode;
    pending->transport = transport;
    pending->owner = this;

    // Every Job field is set before the thread starts.
    FetchThreads::get().launch (pending.get());
    return true;
}

void AsyncUrl::cancel()
{
    // Does not wait: the thread keeps running until it notices the flag, and clearing pending
    // makes its later messages fail the pending check.
    if (pending != nullptr)
    {
        pending->cancelled = true;
        pending = nullptr;
    }
}

void AsyncUrl::setTransport (HttpTransport t)
{
    // Each Job copies the transport in start, so only later fetches use the new one.
    transport = std::move (t);
}

bool AsyncUrl::waitForAllFetches (int timeoutMs)
{
    // Covers every fetch thread in the process, not only this object's.
    return FetchThreads::get().waitForAll (timeoutMs);
}

void AsyncUrl::deliver (const Result& result)
{
    // Cleared before any listener runs, so a listener may call start from its callback.
    pending = nullptr;

    // A listener may delete this object (and with it the list): each step
    // looks at the list again through a weak reference.
    const juce::WeakReference<AsyncUrl> self (this);

    if (result.mode == textMode)
    {
        statusCode = result.status;

        if (result.success)
            text = result.text;
    }

    // Walks from last to first; the size check skips indices that removals during callbacks have
    // made invalid.
    for (int i = listeners.size(); --i >= 0;)
    {
        if (self == nullptr)
            return;

        if (i >= listeners.size())
            continue;

        auto* l = listeners.getUnchecked (i);

        // Image mode always reports, even a null image; a failed text fetch passes the status as
        // text, "0" when no status line was read.
        if (result.mode == imageMode)
            l->urlImageReceived (this, result.image);
        else if (result.mode == textMode && result.success)
            l->urlTextReceived (this, result.text);
        else if (result.mode == textMode)
            l->urlFailed (this, juce::String (result.status));
    }
}

void AsyncUrl::deliverProgress (float fraction)
{
    // The same guarded walk as in deliver, since a listener may delete this object or others.
    const juce::WeakReference<AsyncUrl> self (this);

    for (int i = listeners.size(); --i >= 0;)
    {
        if (self == nullptr)
            return;

        if (i < listeners.size())
            listeners.getUnchecked (i)->urlProgress (this, fraction);
    }
}
