#pragma once

#include "framework/processor/parameters/NumberText.h"
#include "framework/processor/parameters/Parameter.h"

#include <cmath>

/** Two states, range always 0..1; text from the two labels ("Off|On"). */
class BooleanParameter : public Parameter
{
public:
    BooleanParameter (const char* idText, const char* name, const char* labels, juce::uint32 flags, double defaultValue);

    int getNumSteps() const override;
    void setRange (double min, double max) override;
    juce::String valueToText (double v) const override;
};

/** Integer steps min..max; the label list, when given, names each value
    (label i belongs to min + i). */
class DiscreteParameter : public Parameter
{
public:
    DiscreteParameter (const char* idText, const char* name, const char* unit, int min, int max, int defaultValue,
                       const char* labels, juce::uint32 flags);

    int getNumSteps() const override;
    double getProcessingValue() const override;
    juce::String valueToText (double v) const override;
    bool textToValue (const juce::String& text, double& v) const override;
};

/** Linear in dB; signal processing receives the linear gain factor. */
class DecibelParameter : public Parameter
{
public:
    DecibelParameter (const char* idText, const char* name, const char* unit, int digits, const char* labels,
                      juce::uint32 flags, double min, double max, double defaultValue);

    double getProcessingValue() const override;
    bool hasLinearSnapSteps() const override;
};

/** The logarithmic axis that the frequency, Q and release classes share,
    laid over the class that gives them their text (Parameter or
    TimeParameter). The logarithms of the ends are kept beside the range and,
    like it, may be rewritten while other threads read them. */
template <class Base>
class LogAxisParameter : public Base
{
public:
    LogAxisParameter (const char* idText, const char* nameText, const char* unitText, int numDigits,
                      const char* labelText, juce::uint32 flagWord, double min, double max, double defaultPlain)
        : Base (idText, nameText, unitText, numDigits, labelText, flagWord, min, max, defaultPlain)
    {
        LogAxisParameter::setRange (min, max);
        this->updateNormalisedFromPlain();
    }

    void setRange (double min, double max) override
    {
        lnMin = std::log (min);
        lnMax = std::log (max);
        Parameter::setRange (min, max);
    }

    double toPlain (float normalised) const override
    {
        if (! (normalised > 0.0f))
            return this->minValue;
        if (normalised >= 1.0f)
            return this->maxValue;
        const double low = lnMin, high = lnMax;
        return std::exp (low + (double) normalised * (high - low));
    }

    float toNormalised (double plain) const override
    {
        const double low = lnMin, high = lnMax;
        if (! (high != low))
            return 0.0f;

        const double c = NumberText::clampSafe (plain, this->minValue, this->maxValue);
        return (float) ((std::log (c) - low) / (high - low));
    }

    bool hasLinearSnapSteps() const override { return false; }

private:
    SharedDouble lnMin { 0.0 };
    SharedDouble lnMax { 0.0 };
};

/** Logarithmic axis, Hz below 2.5 kHz and kHz above, "k" accepted on input. */
class FrequencyParameter : public LogAxisParameter<Parameter>
{
public:
    using LogAxisParameter::LogAxisParameter;

    double getProcessingValue() const override;
    juce::String valueToText (double v) const override;
    juce::String valueToTextWithUnit (double v) const override;
    bool textToValue (const juce::String& text, double& v) const override;
    virtual juce::String formatFrequency (double v, bool unitForm) const;
};

/** Logarithmic axis with the plain number text (Q values). */
class LogParameter : public LogAxisParameter<Parameter>
{
public:
    using LogAxisParameter::LogAxisParameter;
};

/** Milliseconds with the ms/sec text; the axis comes from the subclasses. */
class TimeParameter : public Parameter
{
public:
    TimeParameter (const char* idText, const char* name, const char* unit, int digits, const char* labels,
                   juce::uint32 flags, double min, double max, double defaultValue);

    juce::String valueToText (double v) const override;
    juce::String valueToTextWithUnit (double v) const override;
    bool textToValue (const juce::String& text, double& v) const override;

    /** Two decimals below 1 ms, one below 10 ms, none above; in unit form
        values above 500 ms are shown in seconds. */
    juce::String formatTime (double v, bool unitForm) const;
};

/** Time on a logarithmic axis (release times). */
class LogTimeParameter : public LogAxisParameter<TimeParameter>
{
public:
    using LogAxisParameter::LogAxisParameter;
};

/** Time on a power curve min + (max - min) n^exponent (attack times). */
class PowerTimeParameter : public TimeParameter
{
public:
    PowerTimeParameter (const char* idText, const char* name, const char* unit, int digits, const char* labels,
                        juce::uint32 flags, double min, double max, double defaultValue, double exponent);

    double toPlain (float normalised) const override;
    float toNormalised (double plain) const override;
    bool hasLinearSnapSteps() const override;

private:
    double exponent = 1.0;
};

/** Compression ratio 0.5..max, default 2:1, on a two-segment slope axis
    with 2:1 always at the middle; optionally "inf" at the maximum. */
class RatioParameter : public Parameter
{
public:
    RatioParameter (const char* idText, const char* name, bool withInfinity, double max);

    double toPlain (float normalised) const override;
    float toNormalised (double plain) const override;
    juce::String valueToTextWithUnit (double v) const override;
    bool textToValue (const juce::String& text, double& v) const override;
    bool hasLinearSnapSteps() const override;
};
