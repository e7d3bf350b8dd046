/*
 * Shows a state code in a read-only field and passes it to callbacks that copy it or open a new
 * mail. setCode stores the code and fills the field; both buttons then use the stored copy, not
 * the field's text. The size follows the scale in the constructor and in setScale, and resized
 * lays out the field and the two buttons from the current size.
 */
#include "framework/editor/overlays/SharePresetOverlay.h"

#include "framework/editor/network/UrlEscaping.h"
#include "lookandfeel/Fonts.h"

namespace
{
    // Casts toward zero, so 340.5 × 1.25 = 425.625 gives 425 pixels.
    int truncated (double v) noexcept { return static_cast<int> (v); }

    const char* const productName = "ZMK Vell";
}

SharePresetOverlay::SharePresetOverlay (const juce::String& titleToUse) : WindowOverlay (titleToUse)
{
    // Both buttons share the overlay skin and report their clicks to this dialog's buttonClicked.
    for (auto* button : { &copyButton, &emailButton })
    {
        button->setLookAndFeel (&overlayLookAndFeel);
        addAndMakeVisible (*button);
        button->addListener (this);
    }

    codeField.setMultiLine (true, true);
    codeField.setReadOnly (true);
    codeField.setSelectAllWhenFocused (true);
    codeField.setLookAndFeel (&codeFieldLookAndFeel);
    addAndMakeVisible (codeField);

    setSize (truncated (340.5 * scale), truncated (310.5 * scale));
}

SharePresetOverlay::~SharePresetOverlay()
{
    // Listeners and look-and-feels are detached here, before the buttons, the field and the skin
    // objects are destroyed.
    for (auto* button : { &copyButton, &emailButton })
    {
        button->removeListener (this);
        button->setLookAndFeel (nullptr);
    }
    codeField.setLookAndFeel (nullptr);
}

void SharePresetOverlay::setCode (const juce::String& newCode)
{
    code = newCode;
    codeField.setText (code, true);
}

void SharePresetOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    setSize (truncated (340.5 * newScale), truncated (310.5 * newScale));
    overlayLookAndFeel.scale = newScale;
}

void SharePresetOverlay::resized()
{
    WindowOverlay::resized();
    const auto s = scale;
    const int w = getWidth(), h = getHeight();

    codeField.setScrollBarThickness (truncated (8.5 * s));
    codeField.applyFontToAllText (getCustomFont (13.0f * s));

    // At scale 1 in a 340 × 310 dialog, each button is (340 − 45) / 2 = 147 wide at y = 310 − 41 =
    // 269, the copy button at x = 15 and the e-mail button at 15 + 147 + 15 = 177.
    const int buttonWidth = (w - truncated (45.5 * s)) / 2;
    const int buttonY = h - truncated (41.5 * s);
    copyButton.setBounds (truncated (15.5 * s), buttonY, buttonWidth, truncated (26.5 * s));
    emailButton.setBounds (copyButton.getRight() + truncated (15.5 * s), buttonY, buttonWidth, truncated (26.5 * s));
    codeField.setBounds (truncated (15.5 * s), truncated (60.5 * s), w - truncated (30.5 * s), truncated (195.5 * s));
}

void SharePresetOverlay::paint (juce::Graphics& g)
{
    paintWindow (g, title);
    drawShadowedText (g, explanation, truncated (15.5 * scale), contentY + truncated (30.5 * scale),
                      getWidth() - truncated (30.5 * scale), juce::Colour (0xff000000));
}

juce::String SharePresetOverlay::mailSubject()
{
    return juce::String (productName) + " Preset";
}

juce::String SharePresetOverlay::mailBody (const juce::String& codeToSend)
{
    juce::String body;
    body << "This e-mail contains a " << productName << " Preset. To load it, just copy and paste the code below into a "
         << productName << " instance."
         << "\n\n" << "-------- copy code below this line --------"
         << "\n\n" << codeToSend
         << "\n\n" << "-------- copy code above this line --------"
         << "\n\n\n";
    return body;
}

juce::String SharePresetOverlay::mailAddress (const juce::String& codeToSend)
{
    // The address has no recipient, so the mail program leaves the To field empty; subject and
    // body are escaped separately as URL parameters.
    return "mailto:?subject=" + escapeUrlParameter (mailSubject()) + "&body=" + escapeUrlParameter (mailBody (codeToSend));
}

void SharePresetOverlay::buttonClicked (juce::Button* button)
{
    if (button == &copyButton)
    {
        // Selecting the whole field shows the user what is being copied.
        codeField.setCaretPosition (0);
        codeField.moveCaretToEnd (true);
        // The code itself, whatever the field shows.
        if (copyToClipboard)
            copyToClipboard (code);
    }
    else if (button == &emailButton)
    {
        if (openAddress)
            openAddress (mailAddress (code));
    }
}
