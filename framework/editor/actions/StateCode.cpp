#include "framework/editor/actions/StateCode.h"

#include "framework/processor/settings/LocalData.h"
#include "framework/processor/support/XmlLookups.h"
#include "framework/processor/parameters/NumberText.h"
#include "framework/processor/host/QuellwoodLabsAudioProcessor.h"
#include "framework/processor/state/StateChunk.h"
#include "framework/processor/support/OutsideText.h"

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

/** Which of our parameters the element gives a value that reads, as the
    preset reader looks them up (the id, else the alias, without regard to
    case; the reader takes the alias's text when the id's does not read).
    A parameter named only with texts that do not read is listed: the reader
    leaves it at its current value. */
StateCode::Reading::Verdict examineValues (const juce::XmlElement& element, const ParamManager& manager,
                                           juce::StringArray& unreadableIds)
{
    int readable = 0;

    for (int i = 0; i < manager.capacity; ++i)
    {
        const auto& p = manager.getParameter (i);
        bool named = false, reads = false;

        const auto tryName = [&] (const juce::String& name)
        {
            juce::String text;
            float normalised = 0.0f;
            if (findAttributeIgnoringCase (element, name, text))
            {
                named = true;
                reads = reads || p.textToNormalised (text, normalised);
            }
        };

        tryName (p.getId());
        if (p.hasAlias())
            tryName (p.getAlias());

        if (reads)
            ++readable;
        else if (named)
            unreadableIds.add (p.getId());
    }

    return readable > 0 ? StateCode::Reading::Verdict::code : StateCode::Reading::Verdict::nothingReadable;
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

std::unique_ptr<juce::XmlElement> find (const juce::String& pasted, const ParamManager& manager, Reading* reading)
{
    Reading ignored;
    auto& r = reading != nullptr ? *reading : ignored;
    r = {};

    if (pasted.getNumBytesAsUTF8() > (size_t) maxTextLength)
        return {};

    const auto name = getElementName();
    const auto candidate = candidateIn (OutsideText::wellFormed (pasted), name);
    if (candidate.isEmpty() || candidate.length() > maxCodeLength)
        return {};

    // The writer never nests anything in a code; a code with children is
    // not one of ours.
    auto root = StateChunk::readText (candidate, name, manager.capacity);
    if (root == nullptr || root->getNumChildElements() > 0)
        return {};

    r.verdict = examineValues (*root, manager, r.unreadableIds);
    if (! r)
        return {};

    return root;
}

Reading paste (ParamFrontEnd& frontEnd, const juce::String& text)
{
    auto& m = frontEnd.getManager();
    Reading reading;
    const auto code = find (text, m, &reading);
    if (code == nullptr)
        return reading;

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
    return reading;
}
} // namespace StateCode
