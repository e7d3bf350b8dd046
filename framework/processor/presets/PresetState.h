#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class ParamManager;

/** A named set of normalised parameter values with the set of parameters it
    holds: a preset slot (working or stored copy), an A/B state, or a scratch
    state read from a document. Copied by value. */
class PresetState
{
public:
    explicit PresetState (int numParams = 0);

    /** Ignored outside 0..numParams-1. Marks the parameter held; raises
        modified when the value differs (a NaN on either side always does). */
    void setValue (int i, float v);

    /** The value, or 0 outside 0..numParams-1. */
    float getValue (int i) const;

    bool isHeld (int i) const;
    void setHeld (int i, bool held);

    juce::String name;
    std::vector<float> values;
    std::vector<bool> heldBits;
    int numParams = 0;
    bool modified = false;
    bool hasContent = false;
    bool partial = false;
};

/** Adds the attribute form of a state to an element: one attribute per
    parameter id with its display text (flag 0x400 excepted) and, when asked,
    a "logical" child with the plain values to 20 significant digits. Other
    attributes and children of the element stay. */
void writePresetStateToXml (ParamManager& manager, const PresetState& state, juce::XmlElement& element, bool withPlainValues);

/** Fills a state from the attribute form of an element; the caller has put
    the fall-back values into the state. Per parameter the display text wins,
    then the "logical" plain value, then the same two under the alias.
    Anything that is not a finite number counts as not found. */
void readPresetStateFromXml (ParamManager& manager, PresetState& state, const juce::XmlElement& element);
