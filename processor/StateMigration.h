#pragma once

#include "framework/processor/presets/ParamManager.h"

#include <juce_core/juce_core.h>

#include <array>

/** What restoring a state saved by an older version changes.

    Versions before 1.3.0 gave the band and wide-band gains a range of
    ±12 dB; such a state gets those ranges back, keeping each gain's dB
    value. Under AAX those versions also registered every parameter as
    continuous and offered fewer values for four stepped parameters, so the
    host's automation of them is rescaled by legacy factors, and the user is
    warned that it may recall differently.

    The narrowing belongs to the state that asked for it, not to the
    instance: every restore first gives the gains their full ranges back and
    drops the factors, so that a newer state restored after an old one keeps
    gains beyond ±12 dB. */

/** The first version whose states need nothing of this. */
constexpr const char* firstVersionWithWideGains = "1.3.0";

/** A loaded-state version before firstVersionWithWideGains (an empty text,
    a state without version, counts as older). */
bool stateNeedsMigration (const juce::String& loadedStateVersion);

/** The message shown once to the user after an old state was restored
    under AAX. */
extern const char* const legacyAutomationWarning;

/** One of the four AAX parameters whose old value list was shorter: the
    factor is the parameter's own normalised value of the old maximum. */
struct LegacyAutomationFactor
{
    int index;
    double legacyMaximum;
};

/** In the order they are entered: quality, channels, analyser mode,
    side-chain mode. */
extern const std::array<LegacyAutomationFactor, 4> legacyAutomationFactors;

/** The factor of one entry for the manager's parameter, within 0..1. */
float legacyFactorFor (ParamManager& manager, const LegacyAutomationFactor& entry);

/** The five gain parameters' ranges: narrowed for an old state, given back
    before the next restore. The caller holds the parameter front end's lock. */
class GainRangeMigration
{
public:
    /** The band gains and the wide-band gain, in the order they are narrowed. */
    static const std::array<int, 5> gainIndices;

    static constexpr double legacyLimitDb = 12.0;

    /** ±12 dB, 1 digit, default 0 dB, keeping each dB value (a value beyond
        the new range reads as its end); the ranges in force before are kept
        for widen(). Changed bits are set, so the bands are designed again and
        the host hears of the new normalised values. Nothing when already
        narrowed. */
    void narrow (ParamManager& manager);

    /** Gives back the ranges narrow() replaced, keeping the dB values.
        Nothing when not narrowed. */
    void widen (ParamManager& manager);

    bool isNarrowed() const noexcept { return narrowed; }

private:
    struct Range
    {
        double minimum = 0.0, maximum = 0.0, defaultValue = 0.0;
        int digits = 0;
    };

    std::array<Range, 5> saved {};
    bool narrowed = false;
};

/** A text for the user that the editor fetches once (data id 18). A restore
    sets it on the host's thread; the editor takes it on the message thread. */
class PendingMessage
{
public:
    /** Replaces any text not yet taken. */
    void set (const juce::String& text);

    /** The text, emptied by the read; empty when there is none. */
    juce::String take();

private:
    juce::CriticalSection lock;
    juce::String message;
};
