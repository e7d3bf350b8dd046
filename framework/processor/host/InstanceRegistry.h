#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <set>

class InstanceRegistry;
class QuellwoodLabsAudioProcessor;

/** The display name of one plug-in instance, kept unique among the live
    instances of the process by an InstanceRegistry. The processor holds one as
    a member; every read and write of the name happens under the registry's
    lock, because other instances read it from other host threads. */
class InstanceEntry
{
public:
    /** productTitle is the base of generated names ("ZMK Vell (1)"). */
    explicit InstanceEntry (juce::String productTitle);
    InstanceEntry (juce::String productTitle, InstanceRegistry& registryToUse);

    /** Leaves the registry if the owner did not do so itself. */
    ~InstanceEntry();

    juce::String getName() const;
    const juce::String& getProductTitle() const noexcept { return productTitle; }
    InstanceRegistry& getRegistry() const noexcept { return registry; }

    /** The processor this entry names, when its owner said so (before entering
        the registry); lets a window reach every live instance. */
    void setOwner (QuellwoodLabsAudioProcessor* processor) noexcept { owner = processor; }
    QuellwoodLabsAudioProcessor* getOwner() const noexcept { return owner; }

private:
    friend class InstanceRegistry;

    InstanceRegistry& registry;
    const juce::String productTitle;
    juce::String instanceName; // guarded by the registry's lock
    QuellwoodLabsAudioProcessor* owner = nullptr;

    JUCE_DECLARE_NON_COPYABLE (InstanceEntry)
};

/** The set of live instances in the process, ordered by address, behind one
    recursive lock. It hands out unique names and tells the last instance to
    leave that it was the last, so that it can free the process-wide objects. */
class InstanceRegistry
{
public:
    InstanceRegistry() = default;

    /** The process-wide registry, created on first use and destroyed at exit. */
    static InstanceRegistry& getInstance();

    /** Enters an instance at the end of its construction and gives it its
        default name (the product title with the first free number). Naming and
        entering happen under one hold of the lock, so two instances built at
        the same time on different threads never take the same number. */
    void add (InstanceEntry& entry);

    /** Takes an instance out at the start of its destruction. When the set is
        empty afterwards, whenLastLeft runs while the lock is still held, so no
        new instance can start using the process-wide objects it frees. */
    void remove (InstanceEntry& entry, const std::function<void()>& whenLastLeft = {});

    /** Gives the instance a name no other registered instance has.
        generate: requested (or the product title when empty) followed by " (n)"
        with the smallest free n of 1..999; the name is unchanged when all are taken.
        rename (generate false): requested as it is when it is free; a taken name
        that ends in a digit and contains a blank generates from the text before
        its last blank; any other taken name is refused (the name is unchanged). */
    void makeInstanceNameUnique (InstanceEntry& entry, const juce::String& requested, bool generate);

    bool contains (const InstanceEntry& entry) const;
    int size() const;

    /** True when a live instance (any, the asking one included) holds
        exactly this name: the rename dialog's test. */
    bool isNameInUse (const juce::String& name) const;

    /** Calls visit for every registered instance in address order, under the
        lock, so no instance enters or leaves during the walk. */
    void forEachInstance (const std::function<void (InstanceEntry&)>& visit) const;

    const juce::CriticalSection& getLock() const noexcept { return lock; }

private:
    bool isTakenByOther (const InstanceEntry& entry, const juce::String& name) const;
    void generateName (InstanceEntry& entry, const juce::String& base);

    juce::CriticalSection lock;
    std::set<InstanceEntry*> instances;

    JUCE_DECLARE_NON_COPYABLE (InstanceRegistry)
};

/** The process-wide form used by the processor: the registry the entry belongs to. */
inline void makeInstanceNameUnique (InstanceEntry& entry, const juce::String& requested, bool generate)
{
    entry.getRegistry().makeInstanceNameUnique (entry, requested, generate);
}
