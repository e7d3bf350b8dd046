/*
 * Each action that changes parameters goes through the processor's front end and then calls
 * tellHost, so the host hears of every change the action caused. stepPreset and selectPreset
 * finish their changes under the front end's lock and tell the host only after the lock is
 * released. Pasting goes through StateCode and tells the host only when the reading succeeds. The
 * clipboard path turns each failed read or reading into the notice text the editor shows.
 */
#include "framework/editor/actions/EditorParameterActions.h"

#include "framework/editor/desktop/EditorServices.h"
#include "framework/editor/actions/StateCode.h"

namespace EditorParameterActions
{
void tellHost (QuellwoodLabsAudioProcessor& processor)
{
    // Applying first: the dispatcher may mark further parameters (a range
    // that follows another parameter, the rate-dependent ones after a
    // quality change), and the host then hears those in the same pass.
    processor.applyPendingParameterChanges();
    processor.notifyHostOfChangedParameters();
}

bool undo (QuellwoodLabsAudioProcessor& processor)
{
    // False when there is nothing to undo, and the host is then not told.
    if (! processor.getFrontEnd().undo())
        return false;

    tellHost (processor);
    return true;
}

bool redo (QuellwoodLabsAudioProcessor& processor)
{
    if (! processor.getFrontEnd().redo())
        return false;

    tellHost (processor);
    return true;
}

bool stepPreset (QuellwoodLabsAudioProcessor& processor, bool forward)
{
    auto& frontEnd = processor.getFrontEnd();

    {
        const ParamFrontEnd::ScopedLock sl (frontEnd.lock);
        auto& m = frontEnd.getManager();

        // Empty user slots are stepped over; factory presets always count.
        const auto qualifies = [&m] (int k)
        {
            // Indices at or past numFactoryPresets are user slots, which count only when they have
            // content. For example, with 5 factory presets and slot 6 empty, stepping forward from
            // 5 goes to 7.
            return k < m.numFactoryPresets || m.workingPresets[(size_t) k].hasContent;
        };

        int candidate = -1;
        if (forward)
        {
            // The search starts just after the current preset, so a currentPreset of -1 starts at
            // 0 and picks the first qualifying preset.
            for (int k = m.currentPreset + 1; k < m.getNumPresets() && candidate < 0; ++k)
                if (qualifies (k))
                    candidate = k;
        }
        else
        {
            // jmin clamps a currentPreset at or past the count: with 10 presets and current 12,
            // the search starts at 9. With current 0 or -1 the loop does not run at all.
            for (int k = juce::jmin (m.currentPreset, m.getNumPresets()) - 1; k >= 0 && candidate < 0; --k)
                if (qualifies (k))
                    candidate = k;
        }

        // When no preset qualifies in that direction, nothing changes and the host is not told.
        if (candidate < 0)
            return false;

        // Records the selection it leaves, then loads the preset.
        frontEnd.selectPreset (candidate);
    }

    // tellHost runs outside the lock, only after the preset has fully loaded.
    tellHost (processor);
    return true;
}

void switchAB (QuellwoodLabsAudioProcessor& processor)
{
    processor.getFrontEnd().switchABSlot();
    tellHost (processor);
}

void copyAToB (QuellwoodLabsAudioProcessor& processor)
{
    processor.getFrontEnd().copyAToB();
    tellHost (processor);
}

void copyBToA (QuellwoodLabsAudioProcessor& processor)
{
    processor.getFrontEnd().copyBToA();
    tellHost (processor);
}

void selectPreset (QuellwoodLabsAudioProcessor& processor, int presetIndex)
{
    auto& frontEnd = processor.getFrontEnd();

    {
        const ParamFrontEnd::ScopedLock sl (frontEnd.lock);
        // Out-of-range indices are ignored, and the host is not told.
        if (presetIndex < 0 || presetIndex >= frontEnd.getManager().getNumPresets())
            return;

        frontEnd.selectPreset (presetIndex);
    }

    tellHost (processor);
}

void revertPreset (QuellwoodLabsAudioProcessor& processor)
{
    processor.getFrontEnd().revertPreset();
    tellHost (processor);
}

namespace
{
StateCode::Reading pasteText (QuellwoodLabsAudioProcessor& processor, const juce::String& text)
{
    auto reading = StateCode::paste (processor.getFrontEnd(), text);
    // A reading that converts to false changed nothing, so the host is not told.
    if (reading)
        tellHost (processor);

    return reading;
}
} // namespace

bool pasteStateCode (QuellwoodLabsAudioProcessor& processor, const juce::String& text)
{
    return static_cast<bool> (pasteText (processor, text));
}

juce::String pasteFromClipboard (QuellwoodLabsAudioProcessor& processor, Clipboard& clipboard)
{
    // The read is bounded by StateCode's text limit. Every kind other than text maps straight to a
    // notice, and no paste is tried for it.
    const auto contents = clipboard.read ((size_t) StateCode::maxTextLength);

    switch (contents.kind)
    {
        case ClipboardText::Kind::empty:    return PasteNotice::noCode;
        case ClipboardText::Kind::tooLarge: return PasteNotice::tooLarge;
        case ClipboardText::Kind::notText:  return PasteNotice::notText;
        case ClipboardText::Kind::text:     break;
    }

    const auto reading = pasteText (processor, contents.text);

    // The code verdict means the paste was applied and the host was told. The empty string
    // returned below lets the caller skip the banner.
    switch (reading.verdict)
    {
        case StateCode::Reading::Verdict::noCode:          return PasteNotice::noCode;
        case StateCode::Reading::Verdict::nothingReadable: return PasteNotice::nothingReadable;
        case StateCode::Reading::Verdict::code:            break;
    }

    return {};
}
} // namespace EditorParameterActions
