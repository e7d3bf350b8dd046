#pragma once

#include "framework/processor/Parameter.h"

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

/** Logarithmic axis, Hz below 2.5 kHz and kHz above, "k" accepted on input. */
class FrequencyParameter : public Parameter
{
public:
    FrequencyParameter (const char* idText, const char* name, const char* unit, int digits, const char* labels,
                        juce::uint32 flags, double min, double max, double defaultValue);

    void setRange (double min, double max) override;
    double getProcessingValue() const override;
    double toPlain (float normalised) const override;
    float toNormalised (double plain) const override;
    juce::String valueToText (double v) const override;
    juce::String valueToTextWithUnit (double v) const override;
    bool textToValue (const juce::String& text, double& v) const override;
    bool hasLinearSnapSteps() const override;
    virtual juce::String formatFrequency (double v, bool unitForm) const;

private:
    double lnMin = 0.0;
    double lnMax = 0.0;
};

/** Logarithmic axis with the plain number text (Q values). */
class LogParameter : public Parameter
{
public:
    LogParameter (const char* idText, const char* name, const char* unit, int digits, const char* labels,
                  juce::uint32 flags, double min, double max, double defaultValue);

    void setRange (double min, double max) override;
    double toPlain (float normalised) const override;
    float toNormalised (double plain) const override;
    bool hasLinearSnapSteps() const override;

private:
    double lnMin = 0.0;
    double lnMax = 0.0;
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
class LogTimeParameter : public TimeParameter
{
public:
    LogTimeParameter (const char* idText, const char* name, const char* unit, int digits, const char* labels,
                      juce::uint32 flags, double min, double max, double defaultValue);

    void setRange (double min, double max) override;
    double toPlain (float normalised) const override;
    float toNormalised (double plain) const override;
    bool hasLinearSnapSteps() const override;

private:
    double lnMin = 0.0;
    double lnMax = 0.0;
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
