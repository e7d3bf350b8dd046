/*
 * Keeps one process-wide set of live instances and gives each a display name of the form "title
 * (n)", with n the lowest number from 1 to 999 that no other instance uses. An entry joins only
 * through add, which picks its name, and leaves when destroyed. Names are written and read under
 * the registry's lock, which is why getName takes it too.
 */
#include "framework/processor/host/InstanceRegistry.h"

#include <array>

namespace
{
constexpr int maxNameNumber = 999;

/** When name is prefix, a number 1..999 written without leading zeros and ")",
    answers that number, else 0. Reading the numbers other instances use in one
    pass costs one look at each name, however long the names are. */
int numberAfterPrefix (const juce::String& name, const juce::String& prefix)
{
    // Prefix "Comp (" and name "Comp (12)" give 9 - 6 - 1 = 2 digits, middle "12", answer 12;
    // "Comp (012)" and "Comp (1000)" answer 0.
    const int digits = name.length() - prefix.length() - 1;

    if (digits < 1 || digits > 3 || ! name.endsWithChar (')') || ! name.startsWith (prefix))
        return 0;

    const auto middle = name.substring (prefix.length(), prefix.length() + digits);

    if (! middle.containsOnly ("0123456789") || middle[0] == '0')
        return 0;

    return middle.getIntValue();
}
} // namespace

InstanceEntry::InstanceEntry (juce::String title)
    : InstanceEntry (std::move (title), InstanceRegistry::getInstance())
{
}

InstanceEntry::InstanceEntry (juce::String title, InstanceRegistry& registryToUse)
    : registry (registryToUse), productTitle (std::move (title))
{
}

InstanceEntry::~InstanceEntry()
{
    // Removing an entry that was never added changes nothing.
    registry.remove (*this);
}

juce::String InstanceEntry::getName() const
{
    const juce::ScopedLock sl (registry.getLock());
    return instanceName;
}

void InstanceRegistry::forEachInstance (const std::function<void (InstanceEntry&)>& visit) const
{
    const juce::ScopedLock sl (lock);

    // The lock is held while visit runs, so the set cannot change under it.
    for (auto* entry : instances)
        visit (*entry);
}

InstanceRegistry& InstanceRegistry::getInstance()
{
    static InstanceRegistry registry;
    return registry;
}

void InstanceRegistry::add (InstanceEntry& entry)
{
    jassert (&entry.registry == this);
    const juce::ScopedLock sl (lock);
    generateName (entry, {});
    instances.insert (&entry);
}

void InstanceRegistry::remove (InstanceEntry& entry, const std::function<void()>& whenLastLeft)
{
    const juce::ScopedLock sl (lock);

    if (instances.erase (&entry) == 0)
        return;

    // whenLastLeft runs only when this removal empties the set, still under the lock.
    if (instances.empty() && whenLastLeft)
        whenLastLeft();
}

bool InstanceRegistry::contains (const InstanceEntry& entry) const
{
    const juce::ScopedLock sl (lock);
    // The set holds non-const pointers, so the key is cast only for the lookup.
    return instances.count (const_cast<InstanceEntry*> (&entry)) != 0;
}

int InstanceRegistry::size() const
{
    const juce::ScopedLock sl (lock);
    return (int) instances.size();
}

bool InstanceRegistry::isNameInUse (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);
    for (auto* entry : instances)
        if (entry->instanceName == name)
            return true;

    return false;
}

bool InstanceRegistry::isTakenByOther (const InstanceEntry& entry, const juce::String& name) const
{
    // Callers hold the lock; names are read here without taking it.
    for (auto* other : instances)
        if (other != &entry && other->instanceName == name)
            return true;

    return false;
}

void InstanceRegistry::generateName (InstanceEntry& entry, const juce::String& requested)
{
    const auto base = requested.isEmpty() ? entry.productTitle : requested;
    const auto prefix = base + " (";

    // Slot 0 collects every name that is not a valid number, so it never blocks a candidate; the
    // entry's own name is skipped so it may keep its number.
    std::array<bool, maxNameNumber + 1> used {};

    for (auto* other : instances)
        if (other != &entry)
            used[(size_t) numberAfterPrefix (other->instanceName, prefix)] = true;

    // With all 999 numbers taken the entry keeps the name it had.
    for (int n = 1; n <= maxNameNumber; ++n)
    {
        if (! used[(size_t) n])
        {
            entry.instanceName = prefix + juce::String (n) + ")";
            return;
        }
    }
}

void InstanceRegistry::makeInstanceNameUnique (InstanceEntry& entry, const juce::String& requested, bool generate)
{
    jassert (&entry.registry == this);
    const juce::ScopedLock sl (lock);

    if (generate)
    {
        generateName (entry, requested);
        return;
    }

    // A requested name nobody else uses is kept as given, with no number.
    if (! isTakenByOther (entry, requested))
    {
        entry.instanceName = requested;
        return;
    }

    const auto lastChar = requested.getLastCharacter();
    const int lastBlank = requested.lastIndexOfChar (' ');

    // A taken name ending in a digit after a blank, such as "Bus 2", is renumbered from its stem,
    // giving "Bus (1)" if free; any other taken name leaves the entry's previous name unchanged.
    if (lastChar >= '0' && lastChar <= '9' && lastBlank >= 0)
        generateName (entry, requested.substring (0, lastBlank));
}
