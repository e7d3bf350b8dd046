/*
 * Carries numbered commands and data requests between an editor and the product: locally by
 * calling getData and handleCommand at once under channelLock, or, once a RemoteTransport is set,
 * as tagged messages the far side serves through handleRemoteMessage. Each id has a value slot, a
 * requested flag and a fresh bit. Marking raises the flag, pollData turns raised flags into stored
 * answers and sets the fresh bit, and pushRequests clears every fresh bit and, when remote, sends
 * the still-raised ids. The editor thus marks, polls, reads isFresh and getValue, then pushes.
 */
#include "framework/processor/host/DataInterface.h"

#include <limits>

// A negative count gives zero ids, so every id is invalid.
DataInterface::DataInterface (int numberOfIds)
    : numIds (juce::jmax (0, numberOfIds)),
      valueSlots ((size_t) numIds),
      requestedFlags (new std::atomic<juce::int32>[(size_t) numIds]),
      freshBits (new std::atomic<bool>[(size_t) numIds])
{
    // Atomics made by new[] start undefined, so each flag and bit is set before any poll reads it.
    for (int id = 0; id < numIds; ++id)
    {
        requestedFlags[(size_t) id] = 0;
        freshBits[(size_t) id] = false;
    }
}

DataInterface::~DataInterface() = default;

//==============================================================================
juce::int64 DataInterface::getSizeHint()
{
    return sizeHint;
}

void DataInterface::setRemote (RemoteTransport* transport)
{
    remoteTransport = transport;
}

int DataInterface::getNumLinks()
{
    return (int) links.size();
}

juce::String DataInterface::getLinkName (int i)
{
    return juce::isPositiveAndBelow (i, getNumLinks()) ? links[(size_t) i].name : juce::String();
}

double DataInterface::readLink (int i, bool& flag)
{
    // An index past the links answers 0 with the flag false; otherwise both come from the stored
    // slots, fresh or not.
    if (! juce::isPositiveAndBelow (i, getNumLinks()))
    {
        flag = false;
        return 0.0;
    }

    const auto& link = links[(size_t) i];
    flag = static_cast<bool> (getValue (link.flagId));
    return static_cast<double> (getValue (link.valueId));
}

bool DataInterface::requestLinks()
{
    // Answers to the previous round are collected before the link ids are raised again.
    pollData();

    for (const auto& link : links)
    {
        for (const int id : { link.flagId, link.valueId })
        {
            if (isValidId (id))
            {
                freshBits[(size_t) id] = false;
                requestedFlags[(size_t) id].exchange (1);
            }
        }
    }

    return pushRequests();
}

bool DataInterface::handleRemoteMessage (int& tag, juce::var& body)
{
    // A body that is not an array is unhandled whatever its tag.
    const auto* elements = body.getArray();

    if (elements == nullptr)
        return false;

    if (tag == requestTag)
    {
        // Each id is answered once, however often the far side lists it, so a
        // request can neither repeat the product's work nor grow the reply
        // beyond one pair per id.
        std::vector<bool> answered ((size_t) numIds, false);
        juce::Array<juce::var> reply;

        const juce::ScopedLock sl (channelLock);

        for (const auto& element : *elements)
        {
            int id = 0;

            if (asId (element, id) && isValidId (id) && ! answered[(size_t) id])
            {
                answered[(size_t) id] = true;
                reply.add (id);
                reply.add (getData (id));
            }
        }

        // With 5 ids and request [3, 3, 7] the reply is [3, getData (3)]: the repeat and the
        // out-of-range 7 are dropped.
        tag = replyTag;
        body = std::move (reply);
        return true;
    }

    int id = 0;

    // A command must be exactly [id, value]; one with an out-of-range id is still reported handled
    // with tag 0 and an empty body, but handleCommand is not called.
    if (tag == commandTag && elements->size() == 2 && asId (elements->getReference (0), id))
    {
        if (isValidId (id))
        {
            const juce::ScopedLock sl (channelLock);
            handleCommand (id, elements->getReference (1));
        }

        tag = 0;
        body = juce::var();
        return true;
    }

    return false;
}

//==============================================================================
juce::String DataInterface::getParameterTextForValue (int, float normalisedValue)
{
    return juce::String ((double) normalisedValue);
}

int DataInterface::getParameterIndexForComponent (juce::Component*)
{
    return -1;
}

juce::Component* DataInterface::getComponentForParameter (int)
{
    return nullptr;
}

juce::var DataInterface::getData (int)
{
    return {};
}

void DataInterface::handleCommand (int, const juce::var&) {}

//==============================================================================
void DataInterface::sendCommand (int id, const juce::var& value)
{
    if (! isValidId (id))
        return;

    // With a transport set, commands go only to the far side.
    if (auto* transport = remoteTransport.load())
    {
        sendCommandRemote (*transport, id, value);
        return;
    }

    const juce::ScopedLock sl (channelLock);
    handleCommand (id, value);
}

bool DataInterface::requestData (int id)
{
    if (! isValidId (id))
        return false;

    if (auto* transport = remoteTransport.load())
        return requestRemote (*transport, id);

    const juce::ScopedLock sl (channelLock);
    auto value = getData (id);

    // Void leaves the slot and its fresh bit as they were.
    if (value.isVoid())
        return false;

    store (id, value);
    return true;
}

void DataInterface::markRequested (int id)
{
    if (! isValidId (id))
        return;

    freshBits[(size_t) id] = false;
    // The flag stays 1 until a poll takes it, so marking an id twice before a poll asks for it
    // once.
    requestedFlags[(size_t) id].exchange (1);
}

bool DataInterface::pollData()
{
    if (auto* transport = remoteTransport.load())
        return pollRemote (*transport);

    return pollLocal();
}

bool DataInterface::pushRequests()
{
    if (auto* transport = remoteTransport.load())
        return pushRequestsRemote (*transport);

    clearFreshBits();
    return true;
}

//==============================================================================
bool DataInterface::asId (const juce::var& v, int& id)
{
    if (! (v.isInt() || v.isInt64()))
        return false;

    const auto wide = static_cast<juce::int64> (v);

    // The range check keeps a wide value such as 4294967297 from wrapping onto id 1.
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        return false;

    id = (int) wide;
    return true;
}

void DataInterface::store (int id, const juce::var& value)
{
    valueSlots[(size_t) id] = value;
    freshBits[(size_t) id] = true;
}

bool DataInterface::anyRequested() const noexcept
{
    for (int id = 0; id < numIds; ++id)
        if (requestedFlags[(size_t) id].load() == 1)
            return true;

    return false;
}

bool DataInterface::takeRequest (int id) noexcept
{
    juce::int32 expected = 1;
    // Swapping 1 for 0 lets exactly one poll serve each raised request.
    return requestedFlags[(size_t) id].compare_exchange_strong (expected, 0);
}

void DataInterface::clearFreshBits() noexcept
{
    for (int id = 0; id < numIds; ++id)
        freshBits[(size_t) id] = false;
}

bool DataInterface::pollLocal()
{
    // Idle ticks must not wait for the audio thread's block.
    if (! anyRequested())
        return true;

    const juce::ScopedLock sl (channelLock);

    for (int id = 0; id < numIds; ++id)
    {
        if (takeRequest (id))
        {
            auto value = getData (id);

            // A void answer still consumes the request.
            if (! value.isVoid())
                store (id, value);
        }
    }

    return true;
}

bool DataInterface::pollRemote (RemoteTransport& transport)
{
    int tag = 0;
    juce::var body;

    // At most one message per call; false means none was waiting.
    if (! transport.receive (tag, body))
        return false;

    // Other tags are dropped but still count as received.
    if (tag != replyTag)
        return true;

    const juce::ScopedLock sl (remoteLock);

    if (const auto* elements = body.getArray())
    {
        // A lone trailing element is skipped.
        for (int i = 0; i + 1 < elements->size(); i += 2)
        {
            int id = 0;
            const auto& value = elements->getReference (i + 1);

            // Only ids still raised are stored, so an unasked or repeated answer cannot set a
            // fresh bit.
            if (asId (elements->getReference (i), id) && isValidId (id) && takeRequest (id) && ! value.isVoid())
                store (id, value);
        }
    }

    return true;
}

bool DataInterface::pushRequestsRemote (RemoteTransport& transport)
{
    clearFreshBits();

    // With no raised flag nothing is sent and the call succeeds.
    if (! anyRequested())
        return true;

    juce::Array<juce::var> ids;

    for (int id = 0; id < numIds; ++id)
        if (requestedFlags[(size_t) id].load() == 1)
            ids.add (id);

    // Flags stay raised after sending; only a matching reply lowers them.
    return transport.send (requestTag, std::move (ids));
}

void DataInterface::sendCommandRemote (RemoteTransport& transport, int id, const juce::var& value)
{
    const juce::var body (juce::Array<juce::var> { id, value });

    // After 100 failed sends 1 ms apart, each followed by reading one incoming message, the
    // command is dropped without notice.
    for (int attempt = 0; attempt < remoteAttempts; ++attempt)
    {
        if (transport.send (commandTag, body))
            return;

        juce::Thread::sleep (1);
        pollRemote (transport);
    }
}

bool DataInterface::requestRemote (RemoteTransport& transport, int id)
{
    freshBits[(size_t) id] = false;
    requestedFlags[(size_t) id].exchange (1);

    bool pushed = false;

    for (int attempt = 0; attempt < remoteAttempts && ! pushed; ++attempt)
    {
        pushed = pushRequestsRemote (transport);

        if (! pushed)
        {
            juce::Thread::sleep (1);
            pollRemote (transport);
        }
    }

    if (! pushed)
        return false;

    // A true answer means that the far side replied, not that this id came back;
    // the caller reads the fresh bit.
    for (int attempt = 0; attempt < remoteAttempts; ++attempt)
    {
        if (pollRemote (transport))
            return true;

        // Still-raised ids are sent again between polls, so a lost request can be answered on a
        // later try.
        pushRequestsRemote (transport);
        juce::Thread::sleep (1);
    }

    return false;
}
