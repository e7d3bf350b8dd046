#include "framework/editor/network/AsyncUrl.h"

#include "framework/processor/support/OutsideText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace
{
/** The longest any wait goes without looking at the cancel flag. */
constexpr int pollSliceMs = 20;
constexpr size_t maxHeaderBytes = 32 * 1024;

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

/** What ends every wait of one GET: the owner's cancel and the deadline of
    the whole GET. */
struct Stop
{
    const std::atomic<bool>& cancelled;
    const double deadline;

    bool now() const { return cancelled.load() || nowMs() >= deadline; }
};

/** Waits until fd is ready for events, at most timeoutMs, in slices that
    look at the cancel flag and the deadline. False on a timeout, a stop or
    an error. */
bool waitUntilReady (int fd, short events, int timeoutMs, const Stop& stop)
{
    const auto giveUp = juce::jmin (nowMs() + timeoutMs, stop.deadline);

    for (;;)
    {
        const auto left = giveUp - nowMs();

        if (stop.cancelled.load() || left <= 0.0)
            return false;

        pollfd pfd { fd, events, 0 };
        const int ready = ::poll (&pfd, 1, (int) std::ceil (juce::jmin (left, (double) pollSliceMs)));

        if (ready > 0)
            return true;

        if (ready < 0 && errno != EINTR)
            return false;
    }
}

/** A socket descriptor that closes itself. */
class Socket
{
public:
    Socket() = default;
    explicit Socket (int descriptor) : fd (descriptor) {}
    Socket (Socket&& other) noexcept : fd (std::exchange (other.fd, -1)) {}
    Socket& operator= (Socket&& other) noexcept
    {
        std::swap (fd, other.fd);
        return *this;
    }
    ~Socket()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool isOpen() const { return fd >= 0; }
    int get() const     { return fd; }

private:
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (Socket)
};

/** Connects to host:port: each address the name resolves to in turn, each
    given at most timeoutMs. The socket stays non-blocking and the wait for
    the handshake looks at the cancel flag and the deadline, so a server that
    never answers holds nobody up once the fetch is cancelled. Resolving the
    name blocks (the system's resolver has no cancel). */
Socket connectTo (const juce::String& host, int port, int timeoutMs, const Stop& stop)
{
    if (stop.now())
        return {};

    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;

    if (::getaddrinfo (host.toRawUTF8(), juce::String (port).toRawUTF8(), &hints, &found) != 0 || found == nullptr)
        return {};

    const std::unique_ptr<addrinfo, decltype (&::freeaddrinfo)> addresses (found, &::freeaddrinfo);

    for (auto* a = found; a != nullptr && ! stop.now(); a = a->ai_next)
    {
        Socket socket (::socket (a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));

        if (! socket.isOpen())
            continue;

        if (::connect (socket.get(), a->ai_addr, a->ai_addrlen) == 0)
            return socket;

        // Interrupted, the handshake goes on as if it had been begun anew.
        if ((errno != EINPROGRESS && errno != EINTR) || ! waitUntilReady (socket.get(), POLLOUT, timeoutMs, stop))
            continue;

        int error = 0;
        socklen_t size = sizeof (error);

        if (::getsockopt (socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
            return socket;
    }

    return {};
}

/** Reads from a connected socket with a timeout per wait, looking at the
    cancel flag and the deadline between short polls. */
class SocketReader
{
public:
    SocketReader (int socketFd, int timeoutMs, const Stop& whenToStop)
        : fd (socketFd), readTimeoutMs (timeoutMs), stop (whenToStop) {}

    /** One byte; false at the end of the stream, a timeout or a stop. */
    bool next (char& c)
    {
        if (pos == filled && ! fill())
            return false;

        c = buffer[pos++];
        return true;
    }

    /** A line without its CR LF, as text; false when none could be read
        within max bytes or when it is not well-formed UTF-8 (a NUL or an
        overlong form in a header fails the reply rather than reaching
        juce::String). */
    bool readLine (juce::String& line, size_t max)
    {
        std::string s;
        char c = 0;

        while (next (c))
        {
            if (c == '\n')
            {
                if (! s.empty() && s.back() == '\r')
                    s.pop_back();

                return OutsideText::decode (s.data(), s.size(), line);
            }

            if (s.size() >= max)
                return false;

            s += c;
        }

        return false;
    }

    /** Appends up to n bytes (or to the end of the stream when n < 0) to out,
        refusing to grow out beyond max. Returns true when n bytes (or the
        whole stream) arrived within max. */
    bool read (juce::int64 n, juce::MemoryBlock& out, size_t max, const HttpProgress& progress, juce::int64 total)
    {
        juce::int64 got = 0;

        for (;;)
        {
            if (n >= 0 && got >= n)
                return true;

            if (pos == filled && ! fill())
                return n < 0 && endOfStream;

            auto take = filled - pos;

            if (n >= 0)
                take = (size_t) juce::jmin ((juce::int64) take, n - got);

            if (out.getSize() + take > max)
                return false;

            out.append (buffer + pos, take);
            pos += take;
            got += (juce::int64) take;

            if (progress)
                progress ((juce::int64) out.getSize(), total);
        }
    }

    bool endOfStream = false;

private:
    bool fill()
    {
        pos = filled = 0;

        for (;;)
        {
            if (! waitUntilReady (fd, POLLIN, readTimeoutMs, stop))
                return false;

            const auto n = ::recv (fd, buffer, sizeof (buffer), MSG_DONTWAIT);

            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;

            if (n == 0)
                endOfStream = true;

            if (n <= 0)
                return false;

            filled = (size_t) n;
            return true;
        }
    }

    const int fd;
    const int readTimeoutMs;
    const Stop& stop;
    char buffer[8192];
    size_t pos = 0, filled = 0;
};

/** Sends all bytes; never raises SIGPIPE (a peer that closed early must
    not take the host down). */
bool sendAll (int fd, const std::string& bytes, int timeoutMs, const Stop& stop)
{
    size_t sent = 0;

    while (sent < bytes.size())
    {
        if (! waitUntilReady (fd, POLLOUT, timeoutMs, stop))
            return false;

        const auto n = ::send (fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);

        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;

        if (n <= 0)
            return false;

        sent += (size_t) n;
    }

    return true;
}

struct HttpAddress
{
    juce::String host, hostAndPort, target;
    int port = 80;
};

/** Splits "http://host[:port][/path][?query]"; false for anything else. */
bool parseHttpAddress (const juce::String& address, HttpAddress& out)
{
    if (! address.startsWithIgnoreCase ("http://"))
        return false;

    const auto rest = address.substring (7);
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

    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= 0x20 || *p == 0x7f)
            return false;

    out.host = out.hostAndPort;
    out.port = 80;

    if (out.hostAndPort.containsChar (':'))
    {
        const auto portText = out.hostAndPort.fromLastOccurrenceOf (":", false, false);

        if (! portText.containsOnly ("0123456789") || portText.isEmpty() || portText.length() > 5)
            return false;

        out.host = out.hostAndPort.upToLastOccurrenceOf (":", false, false);
        out.port = portText.getIntValue();
    }

    return out.host.isNotEmpty() && out.port > 0 && out.port < 65536;
}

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
    for (;;)
    {
        juce::String sizeLine;

        if (! reader.readLine (sizeLine, 1024))
            return false;

        const auto sizeText = sizeLine.upToFirstOccurrenceOf (";", false, false).trim();

        if (sizeText.isEmpty() || ! sizeText.containsOnly ("0123456789abcdefABCDEF") || sizeText.length() > 15)
            return false;

        const auto size = sizeText.getHexValue64();

        if (size == 0)
            return true; // trailers are not needed

        if (out.getSize() + (size_t) size > max)
            return false;

        if (! reader.read (size, out, max, progress, -1))
            return false;

        juce::String crlf;

        if (! reader.readLine (crlf, 2) || crlf.isNotEmpty())
            return false;
    }
}

/** The status of a status line "HTTP/1.x NNN reason"; 0 when the line is
    not one. */
int statusOf (const juce::String& line)
{
    if (! line.startsWith ("HTTP/1.") || line.length() < 12 || line[8] != ' ' || (line.length() > 12 && line[12] != ' '))
        return 0;

    const auto code = line.substring (9, 12);

    if (! code.containsOnly ("0123456789") || code[0] == '0')
        return 0;

    return code.getIntValue();
}

/** The proxy JUCE's own network code would use: $http_proxy when it is
    well-formed text naming an http:// proxy. */
bool proxyFromEnvironment (HttpAddress& proxy)
{
    const char* value = std::getenv ("http_proxy");
    juce::String text;

    return value != nullptr && OutsideText::decode (value, std::strlen (value), text) && parseHttpAddress (text, proxy);
}
} // namespace

HttpReply httpGet (const juce::URL& startUrl, const HttpLimits& limits, const std::atomic<bool>& cancelled,
                   const HttpProgress& progress)
{
    const Stop stop { cancelled, nowMs() + limits.deadlineMs };
    auto address = startUrl.toString (true);

    for (int redirect = 0; redirect <= limits.maxRedirects; ++redirect)
    {
        HttpAddress target;

        if (stop.now() || ! parseHttpAddress (address, target))
            return {};

        juce::String connectHost = target.host;
        int connectPort = target.port;
        auto requestTarget = target.target;
        HttpAddress proxy;

        if (proxyFromEnvironment (proxy))
        {
            connectHost = proxy.host;
            connectPort = proxy.port;
            requestTarget = "http://" + target.hostAndPort + target.target;
        }

        const auto socket = connectTo (connectHost, connectPort, limits.connectTimeoutMs, stop);

        if (! socket.isOpen())
            return {};

        const auto request = "GET " + requestTarget + " HTTP/1.1\r\n"
                             "Host: " + target.hostAndPort + "\r\n"
                             "User-Agent: ZMK Vell/2.0.2\r\n"
                             "Accept: */*\r\n"
                             "Connection: close\r\n\r\n";

        if (! sendAll (socket.get(), request.toStdString(), limits.connectTimeoutMs, stop))
            return {};

        SocketReader reader (socket.get(), limits.readTimeoutMs, stop);
        juce::String statusLine;

        if (! reader.readLine (statusLine, 1024))
            return {};

        const int status = statusOf (statusLine);

        if (status == 0)
            return {};

        juce::StringArray headers;
        size_t headerBytes = 0;

        for (;;)
        {
            juce::String line;

            if (! reader.readLine (line, maxHeaderBytes))
                return {};

            if (line.isEmpty())
                break;

            headerBytes += (size_t) line.getNumBytesAsUTF8();

            if (headerBytes > maxHeaderBytes)
                return {};

            headers.add (line);
        }

        HttpReply reply;
        reply.status = status;

        if (status >= 300 && status < 400)
        {
            auto location = headerValue (headers, "Location");

            if (location.startsWithChar ('/') && ! location.startsWith ("//"))
                location = "http://" + target.hostAndPort + location;

            if (location.isNotEmpty() && redirect < limits.maxRedirects)
            {
                // An https target cannot be followed: no answer.
                if (! location.startsWithIgnoreCase ("http://"))
                    return {};

                address = location;
                continue;
            }
        }

        // Only a 200 carries the resource; an interim 1xx, a redirect that
        // leads nowhere or an error page is no answer, whatever follows it.
        if (status != 200)
            return reply;

        const auto lengthText = headerValue (headers, "Content-Length");
        const bool chunked = headerValue (headers, "Transfer-Encoding").containsIgnoreCase ("chunked");

        if (chunked)
        {
            reply.complete = readChunkedBody (reader, reply.body, limits.maxBodyBytes, progress);
        }
        else if (lengthText.isNotEmpty())
        {
            if (! lengthText.containsOnly ("0123456789") || lengthText.length() > 15)
                return reply;

            const auto length = lengthText.getLargeIntValue();

            if ((juce::uint64) length > limits.maxBodyBytes)
                return reply;

            reply.complete = reader.read (length, reply.body, limits.maxBodyBytes, progress, length);
        }
        else
        {
            reply.complete = reader.read (-1, reply.body, limits.maxBodyBytes, progress, -1);
        }

        if (stop.now())
            reply.complete = false;

        return reply;
    }

    return {};
}

//==============================================================================
/** The result of one fetch, handed to the message thread. */
struct AsyncUrl::Result
{
    int mode = textMode;
    int status = 0;
    bool success = false;
    juce::String text;
    juce::Image image;
};

/** One fetch: shared by the fetch thread and the message thread's delivery;
    lives as long as either needs it. */
struct AsyncUrl::Job : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<Job>;

    juce::URL url;
    int mode = textMode;
    HttpTransport transport;
    HttpLimits limits;
    juce::WeakReference<AsyncUrl> owner;
    std::atomic<bool> cancelled { false };

    /** Set when run() has returned. */
    juce::WaitableEvent finished { true };

    void run()
    {
        limits.maxBodyBytes = mode == imageMode ? maxImageBytes : maxTextBytes;

        const Ptr self (this);
        double lastProgressMs = 0.0;

        HttpProgress progress;

        if (mode == textMode)
        {
            progress = [self, &lastProgressMs] (juce::int64 done, juce::int64 total)
            {
                // At most ten reports a second reach the message thread.
                const auto now = juce::Time::getMillisecondCounterHiRes();

                if (now - lastProgressMs < 100.0 && done != total)
                    return;

                lastProgressMs = now;
                const float fraction = total > 0 ? (float) done / (float) total : 0.0f;

                juce::MessageManager::callAsync ([self, fraction]
                {
                    if (auto* o = self->owner.get())
                        if (o->pending == self)
                            o->deliverProgress (fraction);
                });
            };
        }

        Result result;
        result.mode = mode;

        if (mode == textMode || mode == imageMode)
        {
            const auto reply = transport ? transport (url, limits, cancelled, progress)
                                         : httpGet (url, limits, cancelled, progress);

            if (cancelled.load())
                return;

            if (mode == textMode)
            {
                result.status = reply.status;

                // A body that is not well-formed UTF-8 is no text of ours:
                // the fetch fails rather than guess at it.
                if (reply.status == 200 && reply.complete)
                {
                    const auto* bytes = static_cast<const char*> (reply.body.getData());
                    const auto size = reply.body.getSize();
                    size_t length = 0;

                    while (length < size && bytes[length] != 0)
                        ++length;

                    if (! OutsideText::decode (bytes, length, result.text))
                        result.text.clear();
                }

                result.success = result.text.isNotEmpty();
            }
            else
            {
                if (reply.status == 200 && reply.complete && reply.body.getSize() >= 5)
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
    explicit FetchThread (AsyncUrl::Job* j) : juce::Thread ("url"), job (j) {}

    void run() override
    {
        job->run();
        job->finished.signal();
    }

    void cancel() { job->cancelled = true; }

private:
    juce::ReferenceCountedObjectPtr<AsyncUrl::Job> job;
};

/** Every fetch thread of the process. Finished threads are deleted at the
    next start; at unload the remaining ones are cancelled and joined (never
    killed: a killed thread takes the host with it), so no thread runs in
    this code after it is gone. Every wait of a fetch looks at the cancel
    within a poll slice, so the join lasts a moment; only a thread inside the
    system's name resolution is waited for until the resolver gives up, as
    leaving it would let it return into code that is no longer there. */
class FetchThreads
{
public:
    static FetchThreads& get()
    {
        static FetchThreads instance;
        return instance;
    }

    ~FetchThreads()
    {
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
        reapFinished();
        threads.add (new FetchThread (job))->startThread();
    }

    bool waitForAll (int timeoutMs)
    {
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
    cancel();

    // The window closing (and the plug-in being unloaded after it) waits a
    // moment, so that the fetch thread has almost always ended with its
    // owner; one still resolving a name goes on alone and ends by itself.
    if (lastJob != nullptr)
        lastJob->finished.wait (teardownWaitMs);

    FetchThreads::get().reapFinished();
}

void AsyncUrl::addListener (Listener* l)
{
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
    statusCode = -1;
    url = address;

    if (mode == textMode)
        text.clear();

    pending = new Job();
    pending->url = url;
    pending->mode = mode;
    pending->transport = transport;
    pending->limits = limits;
    pending->owner = this;
    lastJob = pending;

    FetchThreads::get().launch (pending.get());
    return true;
}

void AsyncUrl::cancel()
{
    if (pending != nullptr)
    {
        pending->cancelled = true;
        pending = nullptr;
    }
}

void AsyncUrl::setTransport (HttpTransport t)
{
    transport = std::move (t);
}

bool AsyncUrl::waitForAllFetches (int timeoutMs)
{
    return FetchThreads::get().waitForAll (timeoutMs);
}

void AsyncUrl::deliver (const Result& result)
{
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

    for (int i = listeners.size(); --i >= 0;)
    {
        if (self == nullptr)
            return;

        if (i >= listeners.size())
            continue;

        auto* l = listeners.getUnchecked (i);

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
    const juce::WeakReference<AsyncUrl> self (this);

    for (int i = listeners.size(); --i >= 0;)
    {
        if (self == nullptr)
            return;

        if (i < listeners.size())
            listeners.getUnchecked (i)->urlProgress (this, fraction);
    }
}
