#include "framework/editor/StateCode.h"

#include "framework/processor/settings/LocalData.h"
#include "framework/processor/parameters/NumberText.h"
#include "framework/processor/host/QuellwoodLabsAudioProcessor.h"
#include "framework/processor/state/StateChunk.h"

#include <vector>

namespace
{
/** The code's start in a text: its first "<ZMKVell" (any case) to the end,
    or failing that its first "<QuellwoodLabs" with that name made ours, then
    cut after the last "/>". Empty when there is neither. */
juce::String candidateIn (const juce::String& text, const juce::String& name)
{
    juce::String candidate;

    if (const int at = text.indexOfIgnoreCase ("<" + name); at >= 0)
    {
        candidate = text.substring (at);
    }
    else if (const int entry = text.indexOfIgnoreCase (juce::String ("<") + configRootTag); entry >= 0)
    {
        // A preset entry of the user-preset file holds the same attributes.
        candidate = text.substring (entry).replace (configRootTag, name);
    }

    if (const int end = candidate.lastIndexOf ("/>"); end >= 0)
        candidate = candidate.substring (0, end + 2);

    return candidate;
}

/** The text with every character written in its shortest UTF-8 form.
    Text from outside (another program's clipboard) may hold overlong
    sequences, which juce::String keeps as they came but measures in their
    shortest form when it copies them, so the first substring of such a text
    would write past its buffer. Going through UTF-32 re-encodes each one. */
juce::String wellFormed (const juce::String& text)
{
    return juce::String (text.toUTF32());
}

/** The display text of a value may be coarser than the digits the signal
    path uses (a time above 10 ms shows no decimals but keeps two): where the
    text would not bring the parameter back to the same processed value, the
    code carries the value to the parameter's digits instead, so that a paste
    into the same instance changes nothing. Labels stay as they are. */
void keepProcessedPrecision (const ParamManager& manager, juce::XmlElement& element)
{
    for (int i = 0; i < manager.capacity; ++i)
    {
        const auto& p = manager.getParameter (i);
        juce::String text;
        if (p.getNumSteps() != 0 || ! findAttributeIgnoringCase (element, p.getId(), text))
            continue;

        const float value = p.getValue();
        const double processed = p.roundToDigits (p.toPlain (value));
        const auto readsBack = [&p, processed] (const juce::String& candidate)
        {
            float n = 0.0f;
            return p.textToNormalised (candidate, n) && p.roundToDigits (p.toPlain (n)) == processed;
        };

        if (readsBack (text))
            continue;

        auto finer = NumberText::formatFixed (processed, p.getDigits());
        if (! readsBack (finer))
            finer = NumberText::formatSignificant (p.toPlain (value), 17);

        setAttributeIgnoringCase (element, p.getId(), finer);
    }
}

/** True when the element names at least one of our parameters and every
    value it gives one reads as a value of that parameter: a damaged or
    made-up code is refused whole rather than loaded in part. The lookup is
    the preset reader's: the id, else the alias, without regard to case. */
bool holdsReadableValues (const juce::XmlElement& element, const ParamManager& manager)
{
    int named = 0;

    for (int i = 0; i < manager.capacity; ++i)
    {
        const auto& p = manager.getParameter (i);
        juce::String text;

        if (! findAttributeIgnoringCase (element, p.getId(), text)
            && ! (p.hasAlias() && findAttributeIgnoringCase (element, p.getAlias(), text)))
            continue;

        float normalised = 0.0f;
        if (! p.textToNormalised (text, normalised))
            return false;

        ++named;
    }

    return named > 0;
}
} // namespace

namespace StateCode
{
juce::String getElementName()
{
    return juce::String (QuellwoodLabsAudioProcessor::productTitle).removeCharacters (" ");
}

juce::String write (ParamFrontEnd& frontEnd)
{
    juce::XmlElement element (getElementName());

    {
        const ParamFrontEnd::ScopedLock sl (frontEnd.lock);
        frontEnd.getManager().writeStateToXml (element, false);
        keepProcessedPrecision (frontEnd.getManager(), element);
    }

    juce::MemoryOutputStream out;
    element.writeTo (out, juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return out.toUTF8();
}

std::unique_ptr<juce::XmlElement> find (const juce::String& pasted, const ParamManager& manager)
{
    if (pasted.getNumBytesAsUTF8() > (size_t) maxTextLength)
        return {};

    const auto name = getElementName();
    const auto candidate = candidateIn (wellFormed (pasted), name);
    if (candidate.isEmpty() || candidate.length() > maxCodeLength)
        return {};

    // The writer never nests anything in a code; a code with children is
    // not one of ours.
    auto root = StateChunk::readText (candidate, name, manager.capacity);
    if (root == nullptr || root->getNumChildElements() > 0 || ! holdsReadableValues (*root, manager))
        return {};

    return root;
}

bool paste (ParamFrontEnd& frontEnd, const juce::String& text)
{
    auto& m = frontEnd.getManager();
    const auto code = find (text, m);
    if (code == nullptr)
        return false;

    const ParamFrontEnd::ScopedLock sl (frontEnd.lock);

    std::vector<float> live ((size_t) m.capacity);
    for (int i = 0; i < m.capacity; ++i)
        live[(size_t) i] = m.getParameter (i).getValue();

    const bool haveSlot = m.currentPreset >= 0 && m.currentPreset < m.getNumPresets();
    frontEnd.pushPresetValues (haveSlot ? m.workingPresets[(size_t) m.currentPreset].name : juce::String(), live.data());
    frontEnd.undoChanged = true;

    m.applyStateFromXml (*code);

    frontEnd.updateABIdentical();
    frontEnd.presetModifiedFlag = m.isCurrentPresetModified();
    return true;
}
} // namespace StateCode
