// The share dialog: its layout at the three scales, what it copies and the
// exact mail address it hands to the system.
#include "framework/editor/overlays/SharePresetOverlay.h"
#include "framework/editor/actions/StateCode.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST (SharePresetOverlay, LayoutAtTheThreeScales)
{
    struct Case { float scale; juce::Rectangle<int> size, copy, email, field; };
    for (const auto& c : { Case { 1.0f, { 0, 0, 340, 310 }, { 15, 269, 147, 26 }, { 177, 269, 147, 26 }, { 15, 60, 310, 195 } },
                           Case { 1.25f, { 0, 0, 425, 388 }, { 19, 337, 184, 33 }, { 222, 337, 184, 33 }, { 19, 75, 387, 244 } },
                           Case { 1.5f, { 0, 0, 510, 465 }, { 23, 403, 221, 39 }, { 267, 403, 221, 39 }, { 23, 90, 465, 293 } } })
    {
        SharePresetOverlay overlay ("SHARE PRESET");
        overlay.setScale (c.scale);
        // Streaming the scale labels the failure message with the scale it happened at.
        EXPECT_EQ (overlay.getLocalBounds(), c.size) << c.scale;
        EXPECT_EQ (overlay.getCopyButton().getBounds(), c.copy) << c.scale;
        EXPECT_EQ (overlay.getEmailButton().getBounds(), c.email) << c.scale;
        EXPECT_EQ (overlay.getCodeField().getBounds(), c.field) << c.scale;
    }

    // Back to 100 % while open: the buttons stay in one row.
    SharePresetOverlay overlay ("SHARE PRESET");
    // Going from 150 % back to 100 % must give the same geometry as a dialog opened at 100 %.
    overlay.setScale (1.5f);
    overlay.setScale (1.0f);
    EXPECT_EQ (overlay.getEmailButton().getBounds(), juce::Rectangle<int> (177, 269, 147, 26));
}

TEST (SharePresetOverlay, TextsOfTheDialog)
{
    SharePresetOverlay overlay ("SHARE PRESET");
    EXPECT_EQ (overlay.getTitle(), "SHARE PRESET");
    EXPECT_EQ (overlay.getCopyButton().getButtonText(), "Copy to Clipboard");
    EXPECT_EQ (overlay.getEmailButton().getButtonText(), "Share via e-mail");
    EXPECT_TRUE (overlay.getCodeField().isReadOnly());
    EXPECT_TRUE (overlay.getCodeField().isMultiLine());
}

TEST (SharePresetOverlay, CopiesTheCodeItselfAndSelectsTheField)
{
    SharePresetOverlay overlay ("SHARE PRESET");
    // The code copied and mailed is the one given to setCode.
    const juce::String code ("<ZMKVell bandGain_1=\"1.5\" gain_master=\"0.0\"/>");
    overlay.setCode (code);
    // The field text is changed after setCode; the copy below must still carry the original code,
    // not the field's text.
    overlay.getCodeField().setText ("edited by someone", false);

    juce::StringArray copied, opened;
    // Replacing both hooks records what would reach the clipboard and the system, instead of
    // touching either.
    overlay.copyToClipboard = [&] (const juce::String& t) { copied.add (t); };
    overlay.openAddress = [&] (const juce::String& t) { opened.add (t); };

    overlay.buttonClicked (&overlay.getCopyButton());
    EXPECT_EQ (copied, juce::StringArray (code));
    EXPECT_TRUE (opened.isEmpty());
    // After copying, the whole field is selected: the highlighted length equals the number of
    // characters.
    EXPECT_EQ (overlay.getCodeField().getHighlightedRegion().getLength(), overlay.getCodeField().getTotalNumChars());

    overlay.buttonClicked (&overlay.getEmailButton());
    // The e-mail button hands over exactly the address that mailAddress builds from the same code.
    EXPECT_EQ (opened, juce::StringArray (SharePresetOverlay::mailAddress (code)));
}

TEST (SharePresetOverlay, MailAddressIsExact)
{
    // A code with the characters an address must not carry bare.
    const juce::String code = juce::String::fromUTF8 ("<ZMKVell a=\"1 & 2\" b=\"50%\" c=\"x+y#z\" d=\"\xc3\xa9\"/>");

    EXPECT_EQ (SharePresetOverlay::mailSubject(), "ZMK Vell Preset");
    EXPECT_EQ (SharePresetOverlay::mailBody (code),
               "This e-mail contains a ZMK Vell Preset. To load it, just copy and paste the code below into a ZMK Vell "
               "instance.\n\n-------- copy code below this line --------\n\n" + code
               + "\n\n-------- copy code above this line --------\n\n\n");

    // Spaces become %20 and newlines %0a, and the comma and every reserved character are escaped
    // in lowercase hex, while '-' and '.' stay bare. Each byte of the UTF-8 sequence is escaped
    // separately.
    EXPECT_EQ (SharePresetOverlay::mailAddress (code),
               "mailto:?subject=ZMK%20Vell%20Preset&body=This%20e-mail%20contains%20a%20ZMK%20Vell%20Preset.%20To%20load"
               "%20it%2c%20just%20copy%20and%20paste%20the%20code%20below%20into%20a%20ZMK%20Vell%20instance.%0a%0a"
               "--------%20copy%20code%20below%20this%20line%20--------%0a%0a"
               "%3cZMKVell%20a%3d%221%20%26%202%22%20b%3d%2250%25%22%20c%3d%22x%2by%23z%22%20d%3d%22%c3%a9%22%2f%3e"
               "%0a%0a--------%20copy%20code%20above%20this%20line%20--------%0a%0a%0a");
}

TEST (SharePresetOverlay, MailOfAProcessorsStateCarriesItsCodeIntact)
{
    // The state code of a new instance with one band changed, as the menu's
    // "Share State..." writes it.
    QuellwoodLabsTemplateAudioProcessor processor;
    // Parameter 2 is the first band's gain, as the bandGain_1 check below confirms.
    auto& gain = processor.getManager().getParameter (2);
    gain.setValue (true, gain.toNormalised (-3.5));
    const auto code = StateCode::write (processor.getFrontEnd());
    // ASSERT stops the test if the code is not in the expected form, since the address checks
    // depend on it.
    ASSERT_TRUE (code.startsWith ("<ZMKVell ") && code.endsWith ("/>"));
    ASSERT_TRUE (code.contains ("bandGain_1=\"-3.5\""));

    SharePresetOverlay overlay ("SHARE PRESET");
    overlay.setCode (code);
    EXPECT_EQ (overlay.getCodeField().getText(), code);

    juce::String opened;
    overlay.openAddress = [&] (const juce::String& a) { opened = a; };
    overlay.buttonClicked (&overlay.getEmailButton());

    ASSERT_TRUE (opened.startsWith ("mailto:?subject=ZMK%20Vell%20Preset&body=This%20e-mail%20contains%20a%20ZMK%20Vell"));
    const auto body = opened.fromFirstOccurrenceOf ("&body=", false, false);
    // The body holds only unreserved characters and percent escapes, so no bare & or = can cut the
    // query short.
    EXPECT_TRUE (body.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.*!'()%"));
    // The code follows the blank line after the guide and begins with bandSelected_1.
    EXPECT_TRUE (body.contains ("%0a%0a%3cZMKVell%20bandSelected_1%3d%22"));
    EXPECT_TRUE (body.contains ("bandGain_1%3d%22-3.5%22"));
    // Decoded, the body is the mail's text with the code between the guides.
    EXPECT_EQ (juce::URL::removeEscapeChars (body), SharePresetOverlay::mailBody (code));
}

TEST (SharePresetOverlay, RendersAtTheThreeScales)
{
    for (const float scale : { 1.0f, 1.25f, 1.5f })
    {
        SharePresetOverlay overlay ("SHARE PRESET");
        overlay.setCode ("<ZMKVell bandSelected_1=\"On\" bandActive_1=\"On\" bandGain_1=\"2.5\" bandQ_1=\"0.71\" "
                         "bandFreq_1=\"120\" bandType_1=\"Bell\" bandDynActive_1=\"On\" bandDynThreshold_1=\"-18.0\"/>");
        overlay.setScale (scale);
        const auto image = overlay.createComponentSnapshot (overlay.getLocalBounds(), true, 1.0f);
        // Three pixels in from the bottom-right corner lies on the dialog's background.
        EXPECT_EQ (image.getPixelAt (overlay.getWidth() - 3, overlay.getHeight() - 3).getARGB(), 0xffeeeeeeu);

        if (const char* dir = std::getenv ("VELL_RENDER_DIR"))
        {
            const auto file = juce::File (dir).getChildFile ("share" + juce::String (juce::roundToInt (scale * 100)) + ".png");
            file.getParentDirectory().createDirectory();
            // The old file is deleted because the output stream would otherwise write after the
            // existing content.
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
    }
}
