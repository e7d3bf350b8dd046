#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

namespace juce
{
class Component;
}

/** The far side of a remote data channel: it takes and hands out tagged
    messages and never blocks. */
class RemoteTransport
{
public:
    virtual ~RemoteTransport() = default;

    /** false when the far side cannot take a message now. */
    virtual bool send (int tag, const juce::var& body) = 0;
    /** false when no message is waiting. */
    virtual bool receive (int& tag, juce::var& body) = 0;
};

/** The operations a remote side reaches a processor's data channel by. */
class AudioProcessorRemoteDSP
{
public:
    virtual ~AudioProcessorRemoteDSP() = default;

    virtual juce::int64 getSizeHint() = 0;
    virtual void setRemote (RemoteTransport* transport) = 0;
    virtual int getNumLinks() = 0;
    virtual juce::String getLinkName (int i) = 0;
    virtual double readLink (int i, bool& flag) = 0;
    virtual bool requestLinks() = 0;
    virtual bool handleRemoteMessage (int& tag, juce::var& body) = 0;
};

/** A named value published to a far side together with a flag. */
struct DataLink
{
    juce::String name;
    juce::int32 valueId = 0;
    juce::int32 flagId = 0;
};

/** The numbered channel between an editor and its processor, apart from
    parameter values. The editor sends commands (id, value) and asks for data by
    id; the product answers through getData and handleCommand.

    Local mode (no transport): the editor's calls run the product's answers at
    once under the channel's own lock, so answers asked for on two threads
    (the editor's timer thread and its message thread) never overlap. The
    audio thread never takes that lock: the product answers from values it
    may read beside a running block, and leaves anything that changes the
    signal path for the audio thread to apply.
    Remote mode: the same calls become tagged messages ("ctr0" command, "req0"
    request, "rep0" reply) to a far side, which serves them through
    handleRemoteMessage. Every remote wait gives up after 100 tries 1 ms apart.

    Ids outside 0..numIds-1 are ignored everywhere. */
class DataInterface : public AudioProcessorRemoteDSP
{
public:
    static constexpr int commandTag = 0x63747230; // "ctr0"
    static constexpr int requestTag = 0x72657130; // "req0"
    static constexpr int replyTag = 0x72657030;   // "rep0"
    static constexpr int remoteAttempts = 100;

    explicit DataInterface (int numIds);
    ~DataInterface() override;

    juce::int64 getSizeHint() override;
    void setRemote (RemoteTransport* transport) override;
    int getNumLinks() override;
    juce::String getLinkName (int i) override;
    double readLink (int i, bool& flag) override;
    bool requestLinks() override;
    bool handleRemoteMessage (int& tag, juce::var& body) override;

    /** The text of a parameter's value for the editor's hooks; the processor
        base answers with the parameter's own text. */
    virtual juce::String getParameterTextForValue (int index, float normalisedValue);
    virtual int getParameterIndexForComponent (juce::Component* component);
    virtual juce::Component* getComponentForParameter (int index);

    /** The product's answer for a data id; void when there is nothing to hand out. */
    virtual juce::var getData (int id);
    /** The product's handling of a command. */
    virtual void handleCommand (int id, const juce::var& value);

    // The editor's side (its message thread).
    void sendCommand (int id, const juce::var& value);
    bool requestData (int id);
    void markRequested (int id);
    bool pollData();
    bool pushRequests();

    bool isFresh (int id) const noexcept { return isValidId (id) && freshBits[(size_t) id].load(); }
    juce::var getValue (int id) const { return isValidId (id) ? valueSlots[(size_t) id] : juce::var(); }

    bool isRemote() const noexcept { return remoteTransport.load() != nullptr; }
    int getNumIds() const noexcept { return numIds; }

protected:
    /** For whoever publishes values to a far side; nothing in the product adds any. */
    void addLink (const DataLink& link) { links.push_back (link); }

private:
    bool isValidId (int id) const noexcept { return id >= 0 && id < numIds; }
    static bool asId (const juce::var& v, int& id);

    void store (int id, const juce::var& value);
    bool anyRequested() const noexcept;
    bool takeRequest (int id) noexcept;
    void clearFreshBits() noexcept;

    bool pollLocal();
    bool pollRemote (RemoteTransport& transport);
    bool requestRemote (RemoteTransport& transport, int id);
    void sendCommandRemote (RemoteTransport& transport, int id, const juce::var& value);
    bool pushRequestsRemote (RemoteTransport& transport);

    const int numIds;
    juce::CriticalSection channelLock;
    std::vector<juce::var> valueSlots;
    std::unique_ptr<std::atomic<juce::int32>[]> requestedFlags;
    // Atomic, so that an id may be marked on another thread than the one that polls.
    std::unique_ptr<std::atomic<bool>[]> freshBits;
    juce::CriticalSection remoteLock;
    std::atomic<RemoteTransport*> remoteTransport { nullptr };
    const juce::int64 sizeHint = 8192;
    std::vector<DataLink> links;

    JUCE_DECLARE_NON_COPYABLE (DataInterface)
};
