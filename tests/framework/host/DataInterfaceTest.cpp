/*
 * Tests a data channel that hands out per-id values from a product. In local mode it calls the
 * product's getData directly; in remote mode it exchanges tagged messages through a
 * RemoteTransport. FakeProduct answers from a table and logs each getData and handleCommand call.
 * FakeTransport records what is sent and queues replies. With its server set, it passes each
 * message straight to another DataInterface's handleRemoteMessage, so one test can run a whole
 * round trip. The tests cover fresh bits, marking and polling, id range checks, link reads, the
 * message format, the retry limit and use from two threads.
 */
#include "framework/processor/host/DataInterface.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <deque>
#include <thread>

namespace
{
// Valid ids run 0..18; the tests probe -1, channelIds and 1 << 30 as out-of-range ids.
constexpr int channelIds = 19; // the data ids of the product

/** A product on the channel: answers ids from a table, logs its calls. */
struct FakeProduct : DataInterface
{
    FakeProduct() : DataInterface (channelIds) {}

    juce::var getData (int id) override
    {
        // The channel is expected to range-check before it calls in, so a bad id fails the test
        // here instead of indexing past the tables.
        EXPECT_TRUE (id >= 0 && id < channelIds);
        dataCalls.push_back (id);
        // Concurrency tests read these counts while other threads may still be fetching, hence
        // atomics; dataCalls is a plain vector and is compared only in single-threaded tests.
        ++dataCounts[(size_t) id];
        // An unset entry is a void var, which the channel treats as nothing to hand out.
        return answers[(size_t) id];
    }

    void handleCommand (int id, const juce::var& value) override
    {
        commands.push_back ({ id, value });
    }

    using DataInterface::addLink;

    std::array<juce::var, channelIds> answers;
    std::vector<int> dataCalls;
    std::array<std::atomic<int>, channelIds> dataCounts {};
    std::vector<std::pair<int, juce::var>> commands;
};

// Wraps the items in a var holding an array, so expected lists compare with == against what the
// channel stores or sends.
juce::var list (std::initializer_list<juce::var> items)
{
    return juce::Array<juce::var> (items);
}

/** The far side's mailbox. send accepts while accepting is set; receive hands
    out what was queued for this side. */
struct FakeTransport : RemoteTransport
{
    bool send (int tag, const juce::var& body) override
    {
        // Counted before the accepting check, so refused sends count too and tests can read the
        // channel's retry count.
        ++sendAttempts;
        if (! accepting)
            return false;
        sent.push_back ({ tag, body });
        // With a server attached the message is handled at once, and any reply is queued so the
        // caller's next receive finds it, as if the far side had answered synchronously.
        if (server != nullptr)
        {
            int replyTag = tag;
            juce::var reply = body;
            // handleRemoteMessage rewrites tag and body in place; a handled command leaves tag 0,
            // which is taken here as no reply.
            if (server->handleRemoteMessage (replyTag, reply) && replyTag != 0)
                incoming.push_back ({ replyTag, reply });
        }
        return true;
    }

    bool receive (int& tag, juce::var& body) override
    {
        ++receiveCalls;
        // An empty queue returns false, which pollData passes on as nothing waiting.
        if (incoming.empty())
            return false;
        std::tie (tag, body) = incoming.front();
        incoming.pop_front();
        return true;
    }

    bool accepting = true;
    DataInterface* server = nullptr; // answers requests at once, like a far side in the same process
    int sendAttempts = 0, receiveCalls = 0;
    std::vector<std::pair<int, juce::var>> sent;
    std::deque<std::pair<int, juce::var>> incoming;
};
} // namespace

TEST (DataChannelLocal, RequestStoresNonVoidAnswers)
{
    FakeProduct product;
    product.answers[7] = list ({ 10.0, 20.0 });

    EXPECT_TRUE (product.requestData (7));
    EXPECT_TRUE (product.isFresh (7));
    EXPECT_EQ (product.getValue (7), list ({ 10.0, 20.0 }));

    // Nothing to hand out: the old value and its fresh bit stay.
    product.answers[7] = juce::var();
    // A void answer makes requestData return false and leaves the stored value and its fresh bit
    // as they were.
    EXPECT_FALSE (product.requestData (7));
    EXPECT_EQ (product.getValue (7), list ({ 10.0, 20.0 }));
    EXPECT_TRUE (product.isFresh (7));

    // In local mode pushRequests succeeds, clears the fresh bit and keeps the value.
    EXPECT_TRUE (product.pushRequests());
    EXPECT_FALSE (product.isFresh (7));
    EXPECT_EQ (product.getValue (7), list ({ 10.0, 20.0 }));
}

TEST (DataChannelLocal, PollFetchesEachMarkedIdOnceInOrder)
{
    FakeProduct product;
    product.answers[9] = 1.5;
    product.answers[10] = list ({ 1.0 });

    // Marked 10, 9, 9: the poll below fetches 9 then 10, each once, in ascending id order with the
    // duplicate mark collapsed.
    product.markRequested (10);
    product.markRequested (9);
    product.markRequested (9);
    EXPECT_TRUE (product.pollData());
    EXPECT_EQ (product.dataCalls, (std::vector<int> { 9, 10 }));
    EXPECT_TRUE (product.isFresh (9));
    EXPECT_TRUE (product.isFresh (10));

    // The first poll consumed the marks, so a second poll calls getData no more.
    EXPECT_TRUE (product.pollData());
    EXPECT_EQ (product.dataCalls.size(), 2u);

    // Marking again clears the id's fresh bit until the next fetch.
    product.markRequested (9);
    EXPECT_FALSE (product.isFresh (9));
    EXPECT_TRUE (product.isFresh (10));
    // 10 was not marked again, yet pushRequests clears its fresh bit as well.
    product.pushRequests();
    EXPECT_FALSE (product.isFresh (10));
}

TEST (DataChannelLocal, CommandsRunUnderTheChannelLockAndIdsAreRangeChecked)
{
    FakeProduct product;
    product.sendCommand (5, list ({ 20.0, 40.0 }));
    ASSERT_EQ (product.commands.size(), 1u);
    EXPECT_EQ (product.commands[0].first, 5);
    EXPECT_EQ (product.commands[0].second, list ({ 20.0, 40.0 }));

    // Each call with these ids must do nothing: no command, no fetch, no fresh bit, a void value.
    for (const int id : { -1, channelIds, 1 << 30 })
    {
        product.sendCommand (id, true);
        EXPECT_FALSE (product.requestData (id));
        product.markRequested (id);
        EXPECT_FALSE (product.isFresh (id));
        EXPECT_TRUE (product.getValue (id).isVoid());
    }

    // The poll proves that the out-of-range marks queued no fetch.
    product.pollData();
    EXPECT_EQ (product.commands.size(), 1u);
    EXPECT_TRUE (product.dataCalls.empty());
}

TEST (DataChannelLocal, LinksReadTheirValueAndFlagSlots)
{
    FakeProduct product;
    // The link "gain" takes its value from id 5 and its flag from id 6.
    product.addLink ({ "gain", 5, 6 });
    product.answers[5] = 2.5;
    product.answers[6] = true;

    EXPECT_EQ (product.getNumLinks(), 1);
    EXPECT_EQ (product.getLinkName (0), "gain");
    // An index past the last link gives an empty name.
    EXPECT_EQ (product.getLinkName (1), "");

    EXPECT_TRUE (product.requestLinks());
    product.pollData();

    bool flag = false;
    // After the link's ids are fetched, readLink returns id 5's 2.5 and sets the flag from id 6's
    // true.
    EXPECT_DOUBLE_EQ (product.readLink (0, flag), 2.5);
    EXPECT_TRUE (flag);

    flag = true;
    // An invalid link index gives 0.0 and clears the flag.
    EXPECT_DOUBLE_EQ (product.readLink (-1, flag), 0.0);
    EXPECT_FALSE (flag);
}

TEST (DataChannelRemote, CommandsAndRequestsBecomeTaggedMessages)
{
    FakeProduct editorSide;
    FakeTransport transport;
    editorSide.setRemote (&transport);

    // In remote mode the command is not run locally but sent as commandTag with body [id, value].
    editorSide.sendCommand (7, true);
    ASSERT_EQ (transport.sent.size(), 1u);
    EXPECT_EQ (transport.sent[0].first, DataInterface::commandTag);
    EXPECT_EQ (transport.sent[0].second, list ({ 7, true }));
    EXPECT_TRUE (editorSide.commands.empty());

    // Nothing requested: nothing to send.
    EXPECT_TRUE (editorSide.pushRequests());
    EXPECT_EQ (transport.sent.size(), 1u);

    editorSide.markRequested (9);
    editorSide.markRequested (3);
    EXPECT_TRUE (editorSide.pushRequests());
    ASSERT_EQ (transport.sent.size(), 2u);
    EXPECT_EQ (transport.sent[1].first, DataInterface::requestTag);
    // Marked 9 then 3, sent as [3, 9]: ascending order.
    EXPECT_EQ (transport.sent[1].second, list ({ 3, 9 }));

    transport.accepting = false;
    // A refusing transport makes pushRequests return false.
    EXPECT_FALSE (editorSide.pushRequests());
}

TEST (DataChannelRemote, RepliesFillOnlyRequestedIds)
{
    FakeProduct editorSide;
    FakeTransport transport;
    editorSide.setRemote (&transport);

    // An empty queue makes pollData return false.
    EXPECT_FALSE (editorSide.pollData()); // nothing waiting

    transport.incoming.push_back ({ DataInterface::requestTag, list ({ 1 }) });
    // A requestTag message is no reply on this side: it is taken off the queue and discarded, and
    // pollData still returns true.
    EXPECT_TRUE (editorSide.pollData()); // a foreign tag is dropped

    editorSide.markRequested (9);
    editorSide.markRequested (10);
    editorSide.markRequested (11);
    // The reply body is flat pairs [id, value, ...]. 9 gets 1.5; 4 is not marked; "x" is no
    // numeric id; 11 gets void; 55 is out of range; the trailing 10 has no partner.
    transport.incoming.push_back ({ DataInterface::replyTag,
                                    list ({ 9, 1.5, 4, 2.5, "x", 3.5, 11, juce::var(), 55, 1.0, 10 }) });
    EXPECT_TRUE (editorSide.pollData());

    EXPECT_TRUE (editorSide.isFresh (9));
    EXPECT_EQ (editorSide.getValue (9), juce::var (1.5));
    EXPECT_FALSE (editorSide.isFresh (4));    // not requested: dropped
    EXPECT_TRUE (editorSide.getValue (4).isVoid());
    EXPECT_FALSE (editorSide.isFresh (11));   // a void value is no value
    EXPECT_FALSE (editorSide.isFresh (10));   // the odd last element is ignored...

    // ...and 10 is still requested, 9 and 11 are not.
    transport.sent.clear();
    // The reply cleared 11's mark although its value was void, while 10 never got a pair, so only
    // [10] is resent.
    editorSide.pushRequests();
    ASSERT_EQ (transport.sent.size(), 1u);
    EXPECT_EQ (transport.sent[0].second, list ({ 10 }));
    EXPECT_FALSE (editorSide.isFresh (9)); // pushRequests clears fresh bits in remote mode too
}

TEST (DataChannelRemote, AFarSideThatNeverAcceptsIsGivenUpAfterAHundredTries)
{
    FakeProduct editorSide;
    FakeTransport transport;
    transport.accepting = false;
    editorSide.setRemote (&transport);

    // A refused command is attempted exactly 100 times and then dropped.
    editorSide.sendCommand (2, juce::var());
    EXPECT_EQ (transport.sendAttempts, 100);

    transport.sendAttempts = 0;
    // requestData also gives up after 100 refused sends and returns false.
    EXPECT_FALSE (editorSide.requestData (7));
    EXPECT_EQ (transport.sendAttempts, 100);

    // The far side takes the request but never answers.
    transport.accepting = true;
    transport.sendAttempts = 0;
    EXPECT_FALSE (editorSide.requestData (7));
    // With each send accepted but no reply queued, requestData makes 101 send attempts before
    // returning false.
    EXPECT_EQ (transport.sendAttempts, 101);
}

TEST (DataChannelRemote, RoundTripThroughTheProcessorSide)
{
    FakeProduct editorSide, processorSide;
    processorSide.answers[7] = list ({ 9.29, 45255.0 });
    FakeTransport transport;
    // Every message the editor side sends is handled by processorSide at once.
    transport.server = &processorSide;
    editorSide.setRemote (&transport);

    // The request goes out, processorSide's answer is queued during the send, and the editor side
    // stores it as fresh.
    EXPECT_TRUE (editorSide.requestData (7));
    EXPECT_TRUE (editorSide.isFresh (7));
    EXPECT_EQ (editorSide.getValue (7), processorSide.answers[7]);
    // The editor side's own getData is never called in remote mode.
    EXPECT_TRUE (editorSide.dataCalls.empty());

    // The command travels as commandTag and runs through processorSide's handleCommand.
    editorSide.sendCommand (5, list ({ 10.0, 20.0 }));
    ASSERT_EQ (processorSide.commands.size(), 1u);
    EXPECT_EQ (processorSide.commands[0].first, 5);
    EXPECT_EQ (processorSide.commands[0].second, list ({ 10.0, 20.0 }));

    // Detached again: local mode.
    editorSide.setRemote (nullptr);
    editorSide.answers[3] = true;
    EXPECT_TRUE (editorSide.requestData (3));
    EXPECT_EQ (editorSide.dataCalls, (std::vector<int> { 3 }));
}

TEST (DataChannelRemote, ProcessorSideMessages)
{
    struct Case
    {
        // Used as the failure message, since the cases run in one loop.
        const char* what;
        int tag;
        juce::var body;
        // The return of handleRemoteMessage; tagAfter and bodyAfter are the message as rewritten
        // in place.
        bool handled;
        int tagAfter;
        juce::var bodyAfter;
        int commandsRun;
    };

    // The body a handled command leaves behind.
    const juce::var none;
    // The request case turns [7, "x", 7, 99, -1, 3, 2.0] into [7, "seven", 3, void]. The repeat,
    // the text, the out-of-range ids and the double are skipped, and 3's void answer is still
    // listed. A malformed command or an unknown tag is left untouched and unhandled. A command for
    // id 42 is handled but runs nothing.
    const Case cases[] = {
        { "command", DataInterface::commandTag, list ({ 1, true }), true, 0, none, 1 },
        { "command for an unknown id", DataInterface::commandTag, list ({ 42, true }), true, 0, none, 0 },
        { "command with three elements", DataInterface::commandTag, list ({ 1, true, 3 }), false, DataInterface::commandTag, list ({ 1, true, 3 }), 0 },
        { "command with a text id", DataInterface::commandTag, list ({ "1", true }), false, DataInterface::commandTag, list ({ "1", true }), 0 },
        { "command without a list", DataInterface::commandTag, 1, false, DataInterface::commandTag, 1, 0 },
        { "unknown tag", 0x41424344, list ({ 1, true }), false, 0x41424344, list ({ 1, true }), 0 },
        // Each valid id answered once, in order; other elements skipped.
        { "request", DataInterface::requestTag, list ({ 7, "x", 7, 99, -1, 3, 2.0 }), true, DataInterface::replyTag,
          list ({ 7, "seven", 3, juce::var() }), 0 },
        { "request without a list", DataInterface::requestTag, "7", false, DataInterface::requestTag, "7", 0 },
    };

    for (const auto& c : cases)
    {
        // A fresh product per case, so command counts do not carry over.
        FakeProduct processorSide;
        processorSide.answers[7] = "seven";
        int tag = c.tag;
        juce::var body = c.body;

        EXPECT_EQ (processorSide.handleRemoteMessage (tag, body), c.handled) << c.what;
        EXPECT_EQ (tag, c.tagAfter) << c.what;
        EXPECT_EQ (body, c.bodyAfter) << c.what;
        EXPECT_EQ ((int) processorSide.commands.size(), c.commandsRun) << c.what;
    }
}

TEST (DataChannelConcurrency, RequestsMarkedOnOneThreadAreTakenOnceOnAnother)
{
    FakeProduct product;
    product.answers[5] = 1.0;
    product.answers[12] = 2.0;
    constexpr int rounds = 1000;
    std::atomic<bool> stop { false };
    bool timedOut = false;

    // Two pollers race for the same marks.
    const auto poll = [&] {
        while (! stop)
            product.pollData();
    };
    std::thread pollerA (poll), pollerB (poll);

    // Each round marks both ids, then waits until each count exceeds the round number, that is one
    // more fetch per id; a 10-second deadline per round keeps a failure from hanging.
    for (int round = 0; round < rounds && ! timedOut; ++round)
    {
        product.markRequested (5);
        product.markRequested (12);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while ((product.dataCounts[5] <= round || product.dataCounts[12] <= round) && ! timedOut)
        {
            std::this_thread::yield();
            timedOut = std::chrono::steady_clock::now() > deadline;
        }
    }

    // Let the pollers run on: nothing may be fetched twice.
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    stop = true;
    pollerA.join();
    pollerB.join();

    EXPECT_FALSE (timedOut);
    // Exactly one fetch per round per id shows that each mark was taken by one poller only.
    EXPECT_EQ (product.dataCounts[5].load(), rounds);
    EXPECT_EQ (product.dataCounts[12].load(), rounds);
}

TEST (DataChannelConcurrency, AnswersAskedOnTwoThreadsNeverOverlap)
{
    // The editor's timer thread polls while its message thread requests and
    // sends commands: the product's answers run one at a time.
    struct GuardedProduct : FakeProduct
    {
        juce::var getData (int id) override
        {
            enter();
            auto answer = FakeProduct::getData (id);
            leave();
            return answer;
        }

        void handleCommand (int, const juce::var&) override
        {
            enter();
            leave();
        }

        void enter()
        {
            // A nonzero count before the increment means another call is still inside.
            if (inside.fetch_add (1) != 0)
                ++overlaps;
            // Busy work widens the window in which an overlap would be caught.
            for (volatile int i = 0; i < 200; ++i) {}
        }

        void leave() { --inside; }

        std::atomic<int> inside { 0 }, overlaps { 0 };
    } product;

    product.answers[8] = list ({ 1.0, 2.0, 3.0 });
    constexpr int ticks = 5000;

    // The timer thread marks and polls while the main thread requests and sends commands.
    std::thread timer ([&] {
        for (int i = 0; i < ticks; ++i)
        {
            product.markRequested (8);
            product.pollData();
        }
    });

    for (int i = 0; i < ticks; ++i)
    {
        product.requestData (8);
        product.sendCommand (1, i % 2 == 0);
    }
    timer.join();

    EXPECT_EQ (product.overlaps.load(), 0);
    // One fetch per timer tick plus one per requestData: 2 * 5000.
    EXPECT_EQ (product.dataCounts[8].load(), 2 * ticks);
}
