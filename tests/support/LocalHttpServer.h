#pragma once

// A small HTTP server on 127.0.0.1 for tests of the network code: it answers
// each connection with what the test scripted and records the request lines;
// and a port where connects hang.
// Unset http_proxy in tests that use it (the client would send every request
// to the proxy).

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class LocalHttpServer : private juce::Thread
{
public:
    /** What one connection gets. */
    struct Reply
    {
        enum class Kind
        {
            answer,   // send bytes, then close
            stall,    // read the request, then keep the connection open without answering
            close     // close at once without reading
        };

        Kind kind = Kind::answer;
        std::string bytes;

        /** Sent in chunks with this pause between them (0: at once). */
        int chunkDelayMs = 0;
        size_t chunkSize = 0;

        static Reply http (int status, const std::string& body, const std::string& extraHeaders = {})
        {
            Reply r;
            r.bytes = "HTTP/1.1 " + std::to_string (status) + " Status\r\nContent-Type: text/html\r\n"
                      "Content-Length: " + std::to_string (body.size()) + "\r\n" + extraHeaders
                      + "Connection: close\r\n\r\n" + body;
            return r;
        }

        static Reply raw (const std::string& bytes)
        {
            Reply r;
            r.bytes = bytes;
            return r;
        }

        static Reply stalled()
        {
            Reply r;
            r.kind = Kind::stall;
            return r;
        }

        /** The bytes one at a time, delayMs apart. */
        static Reply trickled (const std::string& bytes, int delayMs)
        {
            Reply r;
            r.bytes = bytes;
            r.chunkSize = 1;
            r.chunkDelayMs = delayMs;
            return r;
        }
    };

    /** The script: called for each connection with its request line. */
    using Script = std::function<Reply (const juce::String& requestLine)>;

    explicit LocalHttpServer (Script s) : juce::Thread ("test http server"), script (std::move (s))
    {
        // A client that gives up mid-answer must not end the test program.
        std::signal (SIGPIPE, SIG_IGN);

        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    ~LocalHttpServer() override
    {
        stopping = true;
        signalThreadShouldExit();
        listener.close();
        stopThread (-1);
    }

    bool isListening() const          { return listener.getBoundPort() > 0; }
    int getPort() const               { return listener.getBoundPort(); }
    juce::String address (const juce::String& path = "/") const
    {
        return "http://127.0.0.1:" + juce::String (getPort()) + path;
    }

    juce::StringArray getRequests() const
    {
        const juce::ScopedLock sl (lock);
        return requests;
    }

    int getNumConnections() const     { return connections.load(); }

    /** A port on 127.0.0.1 where nothing listens (connections are refused). */
    static int findClosedPort()
    {
        juce::StreamingSocket s;
        s.createListener (0, "127.0.0.1");
        const int port = s.getBoundPort();
        s.close();
        return port;
    }

private:
    void run() override
    {
        while (! threadShouldExit() && ! stopping)
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

            if (client == nullptr)
                return;

            ++connections;
            serve (*client);
        }
    }

    void serve (juce::StreamingSocket& client)
    {
        // The request: everything up to the blank line.
        std::string request;
        char c = 0;

        while (request.find ("\r\n\r\n") == std::string::npos && request.size() < 65536 && ! stopping)
        {
            const int ready = client.waitUntilReady (true, 50);

            if (ready < 0)
                return;

            if (ready == 0)
                continue;

            if (client.read (&c, 1, true) != 1)
                break;

            request += c;
        }

        const auto requestLine = juce::String (request.substr (0, request.find ("\r\n")));
        {
            const juce::ScopedLock sl (lock);
            requests.add (requestLine);
        }

        const auto reply = script (requestLine);

        if (reply.kind == Reply::Kind::stall)
        {
            while (! stopping)
                juce::Thread::sleep (10);

            return;
        }

        if (reply.kind == Reply::Kind::close)
            return;

        const size_t step = reply.chunkSize > 0 ? reply.chunkSize : reply.bytes.size();

        for (size_t pos = 0; pos < reply.bytes.size() && ! stopping; pos += step)
        {
            const auto n = std::min (step, reply.bytes.size() - pos);

            for (size_t done = 0; done < n;)
            {
                const int w = client.write (reply.bytes.data() + pos + done, (int) (n - done));

                if (w <= 0)
                    return;

                done += (size_t) w;
            }

            if (reply.chunkDelayMs > 0)
                juce::Thread::sleep (reply.chunkDelayMs);
        }
    }

    juce::StreamingSocket listener;
    Script script;
    std::atomic<bool> stopping { false };
    std::atomic<int> connections { 0 };
    juce::CriticalSection lock;
    juce::StringArray requests;
};

/** A port on 127.0.0.1 where a connect neither succeeds nor fails, as at a
    server behind a firewall that drops packets: the listener's queue holds
    one connection that is never accepted, and the kernel leaves further
    handshakes unanswered. */
class UnansweredConnectPort
{
public:
    UnansweredConnectPort()
    {
        listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t size = sizeof (address);

        if (listener < 0 || ::bind (listener, reinterpret_cast<sockaddr*> (&address), size) != 0
            || ::listen (listener, 0) != 0 || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &size) != 0)
            return;

        filler = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

        if (filler >= 0 && ::connect (filler, reinterpret_cast<sockaddr*> (&address), size) == 0)
            port = ntohs (address.sin_port);
    }

    ~UnansweredConnectPort()
    {
        for (int fd : { filler, listener })
            if (fd >= 0)
                ::close (fd);
    }

    /** 0 when the port could not be set up. */
    int getPort() const { return port; }

    juce::String address (const juce::String& path = "/") const
    {
        return "http://127.0.0.1:" + juce::String (port) + path;
    }

private:
    int listener = -1, filler = -1, port = 0;

    JUCE_DECLARE_NON_COPYABLE (UnansweredConnectPort)
};
