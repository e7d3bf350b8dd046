/*
 * Implements a parameter's conversions between a normalised float, a plain double in its own units
 * and display text, together with per-consumer change bits and snap lists. The value is stored
 * twice: setValue writes the normalised word and then the plain word derived from it. Readers see
 * both through the sub-range, which clamps what is read without rewriting either word. Text
 * parsing goes through NumberText, falls back to the end and centre labels, and clamps to the full
 * range. Snap lists are built from text into a fresh vector and only then published, so a refused
 * text leaves the previous list in place.
 */
#include "framework/processor/parameters/Parameter.h"

#include "framework/processor/parameters/NumberText.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Loops below halve or scale by ten until a value falls into a band; a
    // hostile range (infinite, zero) must not keep them going.
    constexpr int maxLoopSteps = 2100;

    // Longest snap text read at all; a thousand values fit easily.
    constexpr int maxSnapTextLength = 65536;

    juce::String textOrEmpty (const char* text)
    {
        return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
    }

    // Example: 1000 with limit 90 halves to 500, 250, 125 and stops at 62.5.
    double halveWhileAbove (double c, double limit)
    {
        for (int i = 0; c > limit && i < maxLoopSteps; ++i)
            c *= 0.5;
        return c;
    }
}

// Id and name are both "invalid", the range is 0 to 1 and the value 0.
Parameter invalidParameter ("invalid", nullptr, nullptr, 0, nullptr, 0, 0.0, 1.0, 0.0);

// m is scaled into [1, 10) while e counts the powers of ten; a zero range, zero c or non-finite
// input gives 1. The mantissa becomes 2 only when strictly nearer than 1, 5 only when strictly
// nearer than both, and 10 likewise. Example: range 10 and c 50 give m 0.2, scaled to 2 with e -1,
// so the step is 0.2.
double roundStepFor (double range, double c)
{
    double m = std::abs (range) / c;

    if (! std::isfinite (m) || ! (m > 0.0))
        return 1.0;

    int e = 0;
    for (int i = 0; m >= 10.0 && i < maxLoopSteps; ++i) { m /= 10.0; ++e; }
    for (int i = 0; m < 1.0 && i < maxLoopSteps; ++i)   { --e; m *= 10.0; }

    const double d1 = std::abs (m - 1.0), d2 = std::abs (m - 2.0);
    const double d5 = std::abs (m - 5.0), d10 = std::abs (m - 10.0);

    double k = d1 > d2 ? 2.0 : 1.0;
    if (std::min (d1, d2) > d5)
        k = 5.0;
    if (std::min (d5, std::min (d1, d2)) > d10)
        k = 10.0;

    return std::pow (10.0, (double) e) * k;
}

//==============================================================================
Parameter::Parameter (const char* idText, const char* nameText, const char* unitText, int numDigits,
                      const char* labelText, juce::uint32 flagWord, double min, double max, double defaultPlain)
    : snapValues (std::make_shared<const SnapList>())
{
    // Qualified calls keep this class's own range and mapping even where a subclass overrides
    // them. setRange also resets the sub-range to the full range.
    Parameter::setRange (min, max);
    centreValue = (min + max) * 0.5;

    const auto fullId = textOrEmpty (idText);
    const int bar = fullId.indexOfChar ('|');
    // An id text "gain|vol" gives id "gain" and alias "vol". Without a name, the whole id text,
    // alias included, becomes the name.
    id = bar >= 0 ? fullId.substring (0, bar) : fullId;
    alias = bar >= 0 ? fullId.substring (bar + 1) : juce::String();

    name = nameText != nullptr ? textOrEmpty (nameText) : fullId;
    unit = textOrEmpty (unitText);

    defaultValue = defaultPlain;
    factoryDefault = defaultPlain;
    digits = numDigits;
    flags = flagWord;
    // Only the stored value is clamped; defaultValue and factoryDefault keep the default as given.
    setPlainValueRaw (NumberText::clampSafe (defaultPlain, min, max));

    if (labelText != nullptr)
    {
        // A '|' inside double quotes does not split. One label names the minimum, two the minimum
        // and maximum, and three add a centre between them; any other count sets no end or centre
        // text.
        labels.addTokens (textOrEmpty (labelText), "|", "\"");

        if (labels.size() == 1)
        {
            minText = labels[0];
        }
        else if (labels.size() == 2)
        {
            minText = labels[0];
            maxText = labels[1];
        }
        else if (labels.size() == 3)
        {
            minText = labels[0];
            centreText = labels[1];
            maxText = labels[2];
        }
    }

    // Runs after flags are set, since the inverted flag decides the mapping.
    setNormalisedRaw (Parameter::toNormalised (Parameter::getPlainValue()));
}

Parameter::~Parameter() = default;

juce::String Parameter::getId() const      { return id; }
bool Parameter::hasAlias() const           { return alias.isNotEmpty(); }
juce::String Parameter::getAlias() const   { return alias; }
juce::String Parameter::getName() const    { return name; }
juce::String Parameter::getUnit() const    { return unit; }
juce::uint32 Parameter::getFlags() const   { return flags; }

float Parameter::getValue() const
{
    // The sub-range ends map to normalised bounds; with the inverted flag the low end maps higher,
    // hence the swap. Example: range 0 to 10, sub-range 2 to 6, stored 0.9 reads as 0.6.
    const auto sub = subRange.load();
    float a = toNormalised (sub.lo);
    float b = toNormalised (sub.hi);
    if (a > b)
        std::swap (a, b);

    return (float) NumberText::clampSafe (normalisedValue.load (std::memory_order_relaxed), a, b);
}

void Parameter::setValue (bool force, float normalised)
{
    // A NaN from a host, a document or an undo record would poison both
    // value words; it is not a value, so nothing changes.
    if (std::isnan (normalised))
        return;

    // Without force, an equal value changes nothing and sets no changed bits.
    if (! force && normalised == normalisedValue.load (std::memory_order_relaxed))
        return;

    // The range and sub-range bits lie outside allConsumers, so they are not set here.
    setNormalisedRaw (normalised);
    setPlainValueRaw (toPlain (normalised));
    markChanged (ParameterChangeMask::allConsumers);
}

float Parameter::niceStep (bool ofSubRange) const
{
    const auto sub = subRange.load();
    const double r = ofSubRange ? sub.hi - sub.lo : maxValue - minValue;
    // Example: 1 digit and range 10 give c 100, halved to 50; roundStepFor then gives a step of
    // 0.2, and the result is 0.2 / 10 = 0.02.
    const double c = halveWhileAbove (std::pow (10.0, (double) digits) * r, 90.0);
    const double step = roundStepFor (r, c);

    double result = 1.0 / (r / step);
    // Here r is the sub-range width, so the product leaves the step as a share of the full range:
    // step / (max - min).
    if (ofSubRange)
        result *= (sub.hi - sub.lo) / (maxValue - minValue);

    return (float) result;
}

double Parameter::roundToDigits (double x) const
{
    return roundToDigits (digits, x);
}

double Parameter::roundToDigits (int numDigits, double x) const
{
    if ((flags & ParameterFlags::noRounding) != 0)
        return x;

    const double p = std::pow (10.0, (double) numDigits);
    // With 2 digits, 1.234 gives floor (123.9) / 100 = 1.23. Halves round toward plus infinity:
    // -2.5 with 0 digits gives -2.
    return std::floor (x * p + 0.5) / p;
}

int Parameter::getNumSteps() const
{
    // setDefaultSnapLists relies on this 0 to pick the parameters that get a default list.
    return 0;
}

void Parameter::setLimits (int newDigits, bool keepPlainValue, double min, double max, double defaultPlain)
{
    // Compared with factoryDefault; defaultValue is not updated here.
    if (min == minValue && max == maxValue && defaultPlain == factoryDefault && newDigits == digits)
        return;

    // When the plain value is kept, setRange widens the sub-range to the new range and the
    // normalised word is recomputed from the plain one. Otherwise the normalised position, read
    // before the range changes, is kept and the plain value follows it.
    if (keepPlainValue)
    {
        setRange (min, max);
        digits = newDigits;
        updateNormalisedFromPlain();
        markChanged (ParameterChangeMask::allConsumers);
    }
    else
    {
        const float n = getValue();
        setRange (min, max);
        digits = newDigits;
        setValue (true, n);
    }

    factoryDefault = defaultPlain;
    // Set in both branches, so consumers of the range bit learn of the new limits.
    markChanged (ParameterChangeMask::range);
}

void Parameter::setSubRange (int newDigits, double lo, double hi, double defaultPlain)
{
    const double p = getPlainValue();
    const float n = getValue();

    // The sub-range is kept inside the range and never inverted, so the
    // clamped views stay meaningful whatever the caller asks for.
    const double newLo = NumberText::clampSafe (lo, minValue, maxValue);
    subRange.store (newLo, NumberText::clampSafe (hi, newLo, maxValue));

    factoryDefault = defaultPlain;
    digits = newDigits;
    markChanged (ParameterChangeMask::subRange);

    // Neither value word is rewritten: only the clamped views may move, and the consumers are told
    // only when they did.
    if (getPlainValue() != p || getValue() != n)
        markChanged (ParameterChangeMask::allConsumers);
}

void Parameter::setRange (double min, double max)
{
    minValue = min;
    maxValue = max;
    // Any earlier sub-range is discarded.
    subRange.store (min, max);
}

double Parameter::getProcessingValue() const   { return roundToDigits (getPlainValue()); }
// Rounds half up after the digit rounding; a value beyond the int range gives its nearest end.
int Parameter::getProcessingInt() const        { return NumberText::toIntBounded (std::floor (getProcessingValue() + 0.5)); }
bool Parameter::getBool() const                { return getPlainValue() >= 0.5; }

double Parameter::getPlainValue() const
{
    const auto sub = subRange.load();
    // The stored plain value stays as set; a narrower sub-range only clamps what is read.
    return NumberText::clampSafe (plainValue.load (std::memory_order_relaxed), sub.lo, sub.hi);
}

bool Parameter::isAtMinimum() const                 { return getPlainValue() <= minValue; }
bool Parameter::isAtMaximum() const                 { return getPlainValue() >= maxValue; }
bool Parameter::valueIsAtMinimum (double v) const   { return v <= minValue; }
bool Parameter::valueIsAtMaximum (double v) const   { return v >= maxValue; }
double Parameter::getMinimum() const                { return minValue; }
double Parameter::getMaximum() const                { return maxValue; }
double Parameter::getDefault() const                { return defaultValue; }

void Parameter::setDefaultFromNormalised (float normalised)
{
    // Only defaultValue moves; factoryDefault keeps its value.
    if (! std::isnan (normalised))
        defaultValue = toPlain (normalised);
}

int Parameter::getMinimumInt() const   { return NumberText::toIntBounded (std::floor (minValue + 0.5)); }
int Parameter::getMaximumInt() const   { return NumberText::toIntBounded (std::floor (maxValue + 0.5)); }
int Parameter::getDefaultInt() const   { return NumberText::toIntBounded (std::floor (defaultValue + 0.5)); }

juce::String Parameter::getText() const           { return valueToText (getPlainValue()); }
juce::String Parameter::getTextWithUnit() const   { return valueToTextWithUnit (getPlainValue()); }

bool Parameter::setFromText (const juce::String& text)
{
    float n = 0.0f;
    // A text that reads as no number and no label leaves the value and the changed bits untouched.
    // Otherwise the value is set even when it is equal.
    const bool ok = textToNormalised (text, n);
    if (ok)
        setValue (true, n);
    return ok;
}

double Parameter::toPlain (float normalised) const
{
    // Example: range -24 to 24 and 0.25 give -12; with the inverted flag the same 0.25 gives 12.
    // NaN and values at or below 0 give the minimum.
    const float n = (flags & ParameterFlags::inverted) != 0 ? 1.0f - normalised : normalised;

    if (! (n > 0.0f))
        return minValue;
    if (n >= 1.0f)
        return maxValue;

    return minValue + (double) n * (maxValue - minValue);
}

float Parameter::toNormalised (double plain) const
{
    // A zero-width range, or a NaN bound, has no position to map, so the result is 0.
    if (! (maxValue != minValue))
        return 0.0f;

    const double c = NumberText::clampSafe (plain, minValue, maxValue);
    double n = (c - minValue) / (maxValue - minValue);
    if ((flags & ParameterFlags::inverted) != 0)
        n = 1.0 - n;

    return (float) n;
}

juce::String Parameter::normalisedToText (float normalised) const           { return valueToText (toPlain (normalised)); }
juce::String Parameter::normalisedToTextWithUnit (float normalised) const   { return valueToTextWithUnit (toPlain (normalised)); }

juce::String Parameter::valueToText (double v) const
{
    v = finiteForText (v);

    juce::String label;
    // End labels win over the number; the centre text needs exactly the centre value.
    if (endLabelFor (v, label))
        return label;

    if (v == centreValue && centreText.isNotEmpty())
        return centreText;

    return formatNumber (v, digits);
}

juce::String Parameter::valueToTextWithUnit (double v) const
{
    if (unit.isEmpty())
        return valueToText (v);

    juce::String label;
    // A label stands without the unit.
    if (endLabelFor (v, label))
        return valueToText (v);

    return valueToText (v) + " " + unit;
}

bool Parameter::textToValue (const juce::String& text, double& v) const
{
    // Preset so that a failed read leaves the current value in v, which textToNormalised then
    // maps.
    v = getPlainValue();

    double number = 0.0;
    // Commas become points, so "1,5" reads as 1.5. Numbers are clamped to the full range, not the
    // sub-range.
    if (NumberText::readLeadingNumber (text.replaceCharacter (',', '.'), number))
    {
        v = NumberText::clampSafe (number, minValue, maxValue);
        return true;
    }

    // Only a text with no leading number reaches the labels.
    return valueForLabel (text, true, v);
}

bool Parameter::textToNormalised (const juce::String& text, float& normalised) const
{
    double v = 0.0;
    const bool ok = textToValue (text, v);
    normalised = toNormalised (v);
    return ok;
}

bool Parameter::hasChanged (juce::uint32 mask) const
{
    return (changedBits.load() & mask) != 0;
}

bool Parameter::testAndClearChanged (juce::uint32 mask)
{
    // Every block's sweep tests all parameters, nearly all of them unchanged:
    // a plain load answers those without a locked read-modify-write. A bit
    // set right after the load is found by the next test.
    if ((changedBits.load (std::memory_order_relaxed) & mask) == 0)
        return false;

    // fetch_and returns the bits as they were before clearing, so true means this call removed one
    // of the mask's bits. The other consumers' bits stay.
    return (changedBits.fetch_and (~mask) & mask) != 0;
}

void Parameter::markChanged (juce::uint32 mask)
{
    changedBits.fetch_or (mask);
}

bool Parameter::hasLinearSnapSteps() const
{
    // With true, the colon form steps in plain units unless a subclass answers false.
    return true;
}

//==============================================================================
bool Parameter::endLabelFor (double v, juce::String& text) const
{
    // When min and max are equal both labels would apply; the min label wins.
    if (v <= minValue && minText.isNotEmpty())
    {
        text = minText;
        return true;
    }

    if (v >= maxValue && maxText.isNotEmpty())
    {
        text = maxText;
        return true;
    }

    return false;
}

bool Parameter::valueForLabel (const juce::String& text, bool withCentre, double& v) const
{
    // The whole text, in any case, is tried in the order min, max, centre.
    if (minText.isNotEmpty() && text.equalsIgnoreCase (minText))    { v = minValue;    return true; }
    if (maxText.isNotEmpty() && text.equalsIgnoreCase (maxText))    { v = maxValue;    return true; }
    if (withCentre && centreText.isNotEmpty() && text.equalsIgnoreCase (centreText)) { v = centreValue; return true; }
    return false;
}

juce::String Parameter::formatNumber (double v, int decimals) const
{
    // Example: 2 decimals and 3.14159 give "3.14"; 0 decimals and 2.5 give "3".
    if (decimals != 0)
        return NumberText::formatFixed (roundToDigits (decimals, v), decimals);

    return NumberText::formatInteger (std::floor (v + 0.5));
}

double Parameter::finiteForText (double v) const
{
    // NaN gives the minimum (clampSafe's rule); plus and minus infinity give the nearer end.
    return std::isfinite (v) ? v : NumberText::clampSafe (v, minValue, maxValue);
}

void Parameter::updateNormalisedFromPlain()
{
    setNormalisedRaw (toNormalised (getPlainValue()));
}

//==============================================================================
// Snap lists

std::shared_ptr<const Parameter::SnapList> Parameter::getSnapValues() const
{
    // The alternatives are written once before processing and never again, so
    // reading the selected one needs nothing but the index.
    const int which = selectedAlternative.load (std::memory_order_acquire);
    // -1 means no lists are installed. Once they are, the selected one is returned instead of
    // snapValues.
    if (which == 0 || which == 1)
        return alternativeSnapLists[which];

    return std::atomic_load (&snapValues);
}

bool Parameter::setAlternativeSnapLists (std::shared_ptr<const SnapList> first, std::shared_ptr<const SnapList> second)
{
    // Installation happens once: a second call finds the index at 0 or 1 and is refused.
    if (first == nullptr || second == nullptr || selectedAlternative.load() >= 0)
        return false;

    alternativeSnapLists[0] = std::move (first);
    alternativeSnapLists[1] = std::move (second);
    // The release store publishes both lists to any reader that acquires the index.
    selectedAlternative.store (0, std::memory_order_release);
    return true;
}

void Parameter::selectAlternativeSnapList (int which) noexcept
{
    // Before installation the index stays -1, so the call does nothing.
    if ((which == 0 || which == 1) && selectedAlternative.load (std::memory_order_relaxed) >= 0)
        selectedAlternative.store (which, std::memory_order_release);
}

bool Parameter::setSnapValues (const juce::String& text)
{
    if (text.length() > maxSnapTextLength)
        return false;

    SnapList list;
    // Built into a local list, so a refused text leaves the published list untouched.
    const bool ok = text.startsWithChar (':') ? buildColonSnapList (text, list)
                                              : buildListSnapList (text, list);
    if (! ok)
        return false;

    // Readers holding the old list keep it alive until they drop it.
    std::atomic_store (&snapValues, std::shared_ptr<const SnapList> (std::make_shared<SnapList> (std::move (list))));
    return true;
}

bool Parameter::buildColonSnapList (const juce::String& text, SnapList& out) const
{
    juce::StringArray fields;
    // The text after the leading colon is split into lo, hi and step. Missing fields are filled
    // with empty ones, so ":0" still works.
    fields.addTokens (text.substring (1), ":", "\"");
    while (fields.size() < 3)
        fields.add ({});

    const auto sub = subRange.load();
    double lo = sub.lo, hi = sub.hi, v = 0.0;
    // Missing or unreadable ends fall back to the sub-range. Readable ones, labels included, are
    // clamped to the full range.
    if (fields[0].isNotEmpty() && textToValue (fields[0], v))
        lo = v;
    if (fields[1].isNotEmpty() && textToValue (fields[1], v))
        hi = v;

    const auto stepField = fields[2].trim();
    // The step field's last character picks the mode: 'S' in any case means a count of equal
    // normalised steps, and 'L' means plain steps.
    const juce::juce_wchar mode = stepField.isEmpty() ? 0 : juce::CharacterFunctions::toUpperCase (stepField.getLastCharacter());

    double number = 0.0;
    if (! NumberText::readLeadingNumber (stepField, number))
        number = 0.0;

    if (mode == 'S')
    {
        int count = NumberText::readLeadingInt (stepField);
        // Example on a 0 to 1 range: ":0:1:4s" gives 4 intervals, so 5 points at 0, 0.25, 0.5,
        // 0.75 and 1. ":0:1:s" uses 10.
        if (count == 0)
            count = 10;

        // A negative count or more points than a control can use is refused.
        if (count < 0 || count >= maxSnapPoints)
            return false;

        const float a = toNormalised (lo), b = toNormalised (hi);
        // An end that maps below the start, as the inverted flag can make it, gives an empty list
        // that is accepted.
        if (b < a)
            return true;

        const float inc = (b - a) / (float) count;
        // Equal ends give a single point.
        if (! (inc > 0.0f))
        {
            out.push_back (toPlain (a));
            return true;
        }

        // Float positions, as a control sees them; the cap only guards
        // against an increment lost in rounding.
        float n = a;
        for (int i = 0; n <= b && i <= maxSnapPoints; ++i, n += inc)
            out.push_back (toPlain (n));

        return true;
    }

    // An empty or zero step means 1.
    const double step = (stepField.isEmpty() || number == 0.0) ? 1.0 : number;
    const bool plainMode = mode == 'L' || hasLinearSnapSteps();

    if (plainMode)
    {
        if (hi < lo)
            return true;
        // Refused when a non-positive step would not advance or more than maxSnapPoints points
        // would result. Example: ":0:1:0.25" gives 0, 0.25, 0.5, 0.75 and 1, while ":0:1000:0.5"
        // needs 2001 points and is refused.
        if (hi > lo && (! (step > 0.0) || (hi - lo) / step > (double) (maxSnapPoints - 1)))
            return false;

        double v2 = lo;
        for (int i = 0; v2 <= hi && i < maxSnapPoints; ++i, v2 += step)
            out.push_back (v2);

        return true;
    }

    const float a = toNormalised (lo), b = toNormalised (hi);
    // The first step's normalised width, measured at lo, is repeated evenly across the normalised
    // axis.
    const float w = toNormalised (lo + step) - a;
    if (b < a)
        return true;
    if (b > a && (! (w > 0.0f) || (double) (b - a) / (double) w > (double) (maxSnapPoints - 1)))
        return false;

    float n = a;
    for (int i = 0; n <= b && i < maxSnapPoints; ++i, n += w)
        out.push_back (toPlain (n));

    return true;
}

bool Parameter::buildListSnapList (const juce::String& text, SnapList& out) const
{
    juce::StringArray fields;
    fields.addTokens (text, ",", "\"");

    // More than maxSnapPoints fields are refused. Fields that read as no number and no label are
    // dropped, and values are clamped to the full range.
    if (fields.size() > maxSnapPoints)
        return false;

    for (const auto& field : fields)
    {
        double v = 0.0;
        if (textToValue (field, v))
            out.push_back (v);
    }

    return true;
}

void Parameter::setDefaultSnapValues()
{
    const double r = maxValue - minValue;
    // The limit is lower than niceStep's 90, which gives a coarser step. Example: 1 digit and
    // range 10 give c 100, halved to 12.5; m 0.8 scales to 8, which is nearest 10, so the step is
    // 1 and inc is 0.1.
    const double c = halveWhileAbove (std::pow (10.0, (double) digits) * r, 15.0);
    const double inc = roundStepFor (r, c) / r;

    // A zero-width range makes inc infinite or NaN; the list then stays as it is.
    if (! std::isfinite (inc) || ! (inc > 0.0))
        return;

    juce::String text;
    int count = 0;
    // Going through text rounds each point to the shown digits, and a point shown as an end label
    // is read back as that end. The trailing comma is dropped below.
    for (double n = 0.0; n <= 1.0 && count < maxSnapPoints; n += inc, ++count)
        text << normalisedToText ((float) n) << ",";

    setSnapValues (text.dropLastCharacters (1));
}
