/*
 * Stores normalised parameter values, each with a held flag, and converts a state to and from the
 * attribute form of an XML element. Writing gives each parameter not flagged notInStates an
 * attribute named by its id that holds its display text, plus an optional "logical" child with
 * plain values. Reading starts from the values already in the state and looks each parameter up by
 * text, then by plain value, then both again under its alias.
 */
#include "framework/processor/presets/PresetState.h"

#include "framework/processor/support/XmlLookups.h"
#include "framework/processor/parameters/NumberText.h"
#include "framework/processor/presets/ParamManager.h"

#include <optional>

// Negative counts clamp to 0, so both vectors always have numParams entries and index checks
// against numParams stay in range.
PresetState::PresetState (int count)
    : values ((size_t) juce::jmax (0, count), 0.0f),
      heldBits ((size_t) juce::jmax (0, count), false),
      numParams (juce::jmax (0, count))
{
}

void PresetState::setValue (int i, float v)
{
    if (i < 0 || i >= numParams)
        return;

    if (! (values[(size_t) i] == v))
    {
        values[(size_t) i] = v;
        modified = true;
    }

    heldBits[(size_t) i] = true;
}

float PresetState::getValue (int i) const
{
    return (i >= 0 && i < numParams) ? values[(size_t) i] : 0.0f;
}

bool PresetState::isHeld (int i) const
{
    return i >= 0 && i < numParams && heldBits[(size_t) i];
}

void PresetState::setHeld (int i, bool held)
{
    if (i >= 0 && i < numParams)
        heldBits[(size_t) i] = held;
}

//==============================================================================
void writePresetStateToXml (ParamManager& manager, const PresetState& state, juce::XmlElement& element, bool withPlainValues)
{
    for (int i = 0; i < manager.capacity; ++i)
    {
        const auto& p = manager.getParameter (i);
        if ((p.getFlags() & ParameterFlags::notInStates) == 0)
            setAttributeIgnoringCase (element, p.getId(), p.normalisedToText (state.getValue (i)));
    }

    if (! withPlainValues)
        return;

    // An existing "logical" child is reused, so writing twice into the same element updates it
    // rather than adding a second one.
    auto* logical = findChildIgnoringCase (element, "logical");
    if (logical == nullptr)
        logical = element.createNewChildElement ("logical");

    for (int i = 0; i < manager.capacity; ++i)
    {
        const auto& p = manager.getParameter (i);
        if ((p.getFlags() & ParameterFlags::notInStates) == 0)
            setAttributeIgnoringCase (*logical, p.getId(), NumberText::formatSignificant (p.toPlain (state.getValue (i)), 20));
    }
}

void readPresetStateFromXml (ParamManager& manager, PresetState& state, const juce::XmlElement& element)
{
    // Each element's attributes are gathered once: looked up one parameter
    // at a time, every lookup would walk the whole list again.
    const AttributesIgnoringCase attributes (element);
    std::optional<AttributesIgnoringCase> logical;
    if (const auto* logicalElement = findChildIgnoringCase (element, "logical"))
        logical.emplace (*logicalElement);

    // partial is set before the loop because the held flags below depend on it.
    state.partial = NumberText::isTrueText (attributes.get ("_Partial_"));

    for (int i = 0; i < manager.capacity; ++i)
    {
        const auto& p = manager.getParameter (i);
        // r starts at the caller's fall-back value, so a parameter the element does not mention
        // keeps it.
        float r = state.getValue (i);
        bool found = false;

        const auto fromText = [&] (const juce::String& name)
        {
            juce::String text;
            if (! attributes.find (name, text))
                return false;

            // An unreadable text still moves r to the current value.
            return p.textToNormalised (text, r);
        };

        const auto fromPlain = [&] (const juce::String& name)
        {
            juce::String text;
            double plain = 0.0;
            if (! logical.has_value() || ! logical->find (name, text) || ! NumberText::readPlainValue (text, plain))
                return false;

            r = p.toNormalised (plain);
            return true;
        };

        // The || chain stops at the first success: when the id's text parses, the plain value and
        // the alias are never read; when it fails, fromPlain may still overwrite r.
        found = fromText (p.getId()) || fromPlain (p.getId())
             || (p.hasAlias() && (fromText (p.getAlias()) || fromPlain (p.getAlias())));

        state.setValue (i, r);
        // setValue has just marked the parameter held, so this resets it: in a partial read an
        // unfound parameter ends unheld, and in a full read every parameter stays held.
        state.setHeld (i, ! state.partial || found);
    }

    // Set even when no parameter was found in the element.
    state.hasContent = true;
}
