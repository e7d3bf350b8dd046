#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

/** Bits of a parameter's flag word. */
struct ParameterFlags
{
    static constexpr juce::uint32 noRounding          = 0x1;   // roundToDigits returns its argument
    static constexpr juce::uint32 notAutomatable      = 0x4;   // the host may not automate it
    static constexpr juce::uint32 sampleRateDependent = 0x8;   // re-applied when the processing rate changes
    static constexpr juce::uint32 notUndoable         = 0x10;  // never recorded in the undo history
    static constexpr juce::uint32 inverted            = 0x20;  // normalised axis runs from max (0) to min (1)
    static constexpr juce::uint32 notInPresets        = 0x100; // preset recall and A/B actions leave it alone
    static constexpr juce::uint32 notMeta             = 0x200; // the host's meta-parameter query answers false
    static constexpr juce::uint32 notInStates         = 0x400; // never written to state, preset or settings documents
    static constexpr juce::uint32 resetByEditor       = 0x800; // included in the editor's reset action
};

/** Bits of a parameter's changed word: one per consumer, each consumer tests
    and clears only its own. */
struct ParameterChangeMask
{
    static constexpr juce::uint32 processing   = 0x1;
    static constexpr juce::uint32 editor       = 0x2;
    static constexpr juce::uint32 host         = 0x4;
    static constexpr juce::uint32 allConsumers = 0xffff;
    static constexpr juce::uint32 range        = 0x10000;
    static constexpr juce::uint32 subRange     = 0x20000;
};

/** One typed value: identity, range, display rules, and the value both as a
    normalised float (host, controls, presets, undo) and as a plain double in
    its own units (signal processing).

    Threads: values are written under the parameter front end's lock and read
    on the audio thread, so the two value words and the changed word are
    atomics; the snap list is an immutable vector published through an atomic
    shared pointer, so a reader keeps a complete list even while another thread
    replaces it. Numbers coming from outside (texts, documents) that are not
    finite are treated as unreadable and never reach the value. */
/** A double that one thread may rewrite while others read it: the range
    fields change on the audio thread (a band's Q range follows its type) and
    under the front end's lock (state migration) while every thread reads
    them. Relaxed atomic loads and stores: each read sees a whole value. */
class SharedDouble
{
public:
    SharedDouble (double v = 0.0) noexcept : value (v) {}
    SharedDouble (const SharedDouble&) = delete;
    SharedDouble& operator= (const SharedDouble&) = delete;

    operator double() const noexcept               { return value.load (std::memory_order_relaxed); }
    SharedDouble& operator= (double v) noexcept    { value.store (v, std::memory_order_relaxed); return *this; }

private:
    std::atomic<double> value;
};

/** Two doubles read and written as one pair: a band's Q sub-range follows
    its type on the audio thread while a restore or the editor reads it on
    another. The writer fills a slot no reader of the current pair uses and
    then publishes its number; a reader that finds the number changed while
    it read tries again. Only a completed write makes a reader retry, so no
    reader ever waits for a writer. One writer at a time per pair. */
class SharedRange
{
public:
    struct Values
    {
        double lo, hi;
    };

    SharedRange (double lo, double hi) noexcept { store (lo, hi); }
    SharedRange (const SharedRange&) = delete;
    SharedRange& operator= (const SharedRange&) = delete;

    Values load() const noexcept
    {
        for (;;)
        {
            const auto n = published.load (std::memory_order_acquire);
            const auto& slot = slots[n % numSlots];
            // Acquire: the check below cannot move ahead of these reads, and
            // a value of a later write brings that write's number with it.
            const Values v { slot.lo.load (std::memory_order_acquire), slot.hi.load (std::memory_order_acquire) };
            if (published.load (std::memory_order_relaxed) == n)
                return v;
        }
    }

    void store (double lo, double hi) noexcept
    {
        const auto n = published.load (std::memory_order_relaxed) + 1;
        // Release: a reader that sees either value of this write also sees
        // that the number moved on from the one it started with.
        auto& slot = slots[n % numSlots];
        slot.lo.store (lo, std::memory_order_release);
        slot.hi.store (hi, std::memory_order_release);
        published.store (n, std::memory_order_release);
    }

private:
    static constexpr unsigned numSlots = 4;

    struct Slot
    {
        std::atomic<double> lo { 0.0 }, hi { 0.0 };
    };

    Slot slots[numSlots];
    std::atomic<unsigned> published { 0 };
};

class Parameter
{
public:
    using SnapList = std::vector<double>;

    /** Most points a snap list may have; longer ones are refused so that a
        hand-edited settings file cannot make a control allocate without end. */
    static constexpr int maxSnapPoints = 1001;

    /** A null pointer means the argument is not given. The id text may carry
        an alias after a '|'. */
    Parameter (const char* idText, const char* name, const char* unit, int digits, const char* labels,
               juce::uint32 flags, double min, double max, double defaultValue);
    virtual ~Parameter();

    virtual juce::String getId() const;
    virtual bool hasAlias() const;
    virtual juce::String getAlias() const;
    virtual juce::String getName() const;
    virtual juce::String getUnit() const;
    virtual juce::uint32 getFlags() const;
    virtual float getValue() const;
    virtual void setValue (bool force, float normalised);
    virtual float niceStep (bool ofSubRange) const;
    virtual double roundToDigits (double x) const;
    virtual double roundToDigits (int numDigits, double x) const;
    virtual int getNumSteps() const;
    virtual void setLimits (int newDigits, bool keepPlainValue, double min, double max, double defaultValue);
    virtual void setSubRange (int newDigits, double lo, double hi, double defaultValue);
    virtual void setRange (double min, double max);
    virtual double getProcessingValue() const;
    virtual int getProcessingInt() const;
    virtual bool getBool() const;
    virtual double getPlainValue() const;
    virtual bool isAtMinimum() const;
    virtual bool isAtMaximum() const;
    virtual bool valueIsAtMinimum (double v) const;
    virtual bool valueIsAtMaximum (double v) const;
    virtual double getMinimum() const;
    virtual double getMaximum() const;
    virtual double getDefault() const;
    virtual void setDefaultFromNormalised (float normalised);
    virtual int getMinimumInt() const;
    virtual int getMaximumInt() const;
    virtual int getDefaultInt() const;
    virtual juce::String getText() const;
    virtual juce::String getTextWithUnit() const;
    virtual bool setFromText (const juce::String& text);
    virtual double toPlain (float normalised) const;
    virtual float toNormalised (double plain) const;
    virtual juce::String normalisedToText (float normalised) const;
    virtual juce::String normalisedToTextWithUnit (float normalised) const;
    virtual juce::String valueToText (double v) const;
    virtual juce::String valueToTextWithUnit (double v) const;
    virtual bool textToValue (const juce::String& text, double& v) const;
    virtual bool textToNormalised (const juce::String& text, float& normalised) const;
    virtual bool hasChanged (juce::uint32 mask) const;
    virtual bool testAndClearChanged (juce::uint32 mask);
    virtual void markChanged (juce::uint32 mask);
    virtual void setDefaultSnapValues();
    virtual bool hasLinearSnapSteps() const;

    /** Replaces the snap list by the one the text describes (list form
        "a,b,c" or colon form ":min:max:step"). A text that would make more
        than maxSnapPoints points, or a non-positive step, is refused: the
        previous list stays and false is returned. */
    bool setSnapValues (const juce::String& text);

    /** Installs two fixed lists for a parameter whose list follows another
        parameter (a band's Q follows its type). Call before processing
        starts; the lists then stay for the parameter's life and override the
        list set by setSnapValues. Null lists are refused. */
    bool setAlternativeSnapLists (std::shared_ptr<const SnapList> first, std::shared_ptr<const SnapList> second);

    /** Switches between the two installed lists (0 or 1). Only an int is
        stored: no lock, no allocation and no release of a list, so the audio
        thread may call it. Without installed lists, or for another index,
        nothing changes. */
    void selectAlternativeSnapList (int which) noexcept;

    /** The current snap list; never null. Safe to call from any thread. */
    std::shared_ptr<const SnapList> getSnapValues() const;

    double getFactoryDefault() const noexcept     { return factoryDefault; }
    double getSubRangeMinimum() const noexcept    { return subRange.load().lo; }
    double getSubRangeMaximum() const noexcept    { return subRange.load().hi; }
    double getCentreValue() const noexcept        { return centreValue; }
    int getDigits() const noexcept                { return digits; }
    const juce::StringArray& getLabels() const noexcept { return labels; }
    juce::uint32 getChangedBits() const noexcept  { return changedBits.load(); }

    /** The stored normalised value as last set, not narrowed by a sub-range. */
    float getStoredNormalisedValue() const noexcept { return normalisedValue.load (std::memory_order_relaxed); }

protected:
    /** Base label rules 1 and 2: the min or max label for a value at or
        beyond an end; false when no label applies. */
    bool endLabelFor (double v, juce::String& text) const;

    /** The min, max (and, when asked, centre) label matching the whole text
        without regard to case. */
    bool valueForLabel (const juce::String& text, bool withCentre, double& v) const;

    /** "%.*f" of roundToDigits (d, v), or "%d" of floor (v + 0.5) for d = 0
        when asked. */
    juce::String formatNumber (double v, int decimals) const;

    /** A value to print: non-finite values become the nearest range end, so
        that no "nan" or "inf" ever reaches a document. */
    double finiteForText (double v) const;

    /** Sets the normalised value from the plain value with this class's
        mapping; subclasses with their own mapping call it after setting up. */
    void updateNormalisedFromPlain();

    void setPlainValueRaw (double v) noexcept     { plainValue.store (v, std::memory_order_relaxed); }
    void setNormalisedRaw (float n) noexcept      { normalisedValue.store (n, std::memory_order_relaxed); }

    juce::String id;
    juce::String alias;
    juce::String name;
    juce::String unit;
    SharedDouble minValue { 0.0 };
    SharedDouble maxValue { 1.0 };
    SharedDouble centreValue { 0.5 };
    SharedDouble defaultValue { 0.0 };
    SharedDouble factoryDefault { 0.0 };
    SharedRange subRange { 0.0, 1.0 };
    std::atomic<int> digits { 0 };
    juce::StringArray labels;
    juce::String minText;
    juce::String maxText;
    juce::String centreText;
    juce::uint32 flags = 0;
    std::atomic<float> normalisedValue { 0.0f };
    std::atomic<juce::uint32> changedBits { 0 };
    std::shared_ptr<const SnapList> snapValues;
    std::shared_ptr<const SnapList> alternativeSnapLists[2];
    std::atomic<int> selectedAlternative { -1 };
    std::atomic<double> plainValue { 0.0 };

private:
    bool buildColonSnapList (const juce::String& text, SnapList& out) const;
    bool buildListSnapList (const juce::String& text, SnapList& out) const;

    JUCE_DECLARE_NON_COPYABLE (Parameter)
};

/** The process-wide stand-in that every lookup by a bad index returns, so
    that no caller ever holds a null parameter. Writes to it change only it. */
extern Parameter invalidParameter;

/** The round step both niceStep and the default snap lists use: the
    mantissa 1, 2, 5 or 10 times a power of ten closest to |r| / c. */
double roundStepFor (double range, double c);
