/*
 * Checks that each skin's look and feel reports the colours in its table, and that the
 * settings-page glyphs paint in the right places. expectTable walks a ColourTableEntry array and
 * compares findColour for each id with the stored ARGB value. The colour tests also compare skins
 * with one another and with JUCE's LookAndFeel_V3 defaults. The glyph tests render MenuMarker and
 * MouseToggleButton into images, then find ink with colour predicates through inkBounds.
 */
#include "SkinTestSupport.h"

#include "lookandfeel/ColourTables.h"
#include "lookandfeel/LookAndFeelContextMenu.h"
#include "lookandfeel/LookAndFeelCustom.h"
#include "lookandfeel/LookAndFeelOverlay.h"
#include "lookandfeel/LookAndFeelOverlayButton.h"
#include "lookandfeel/LookAndFeelToolbar.h"
#include "lookandfeel/SettingsGlyphs.h"

#include <gtest/gtest.h>

using namespace skintest;

namespace
{
template <std::size_t N>
void expectTable (juce::LookAndFeel& lf, const std::array<ColourTableEntry, N>& table)
{
    // The template size N lets one helper take tables of any length. Each failing entry prints its
    // id in hex, so the wrong colour is named.
    for (const auto& entry : table)
        EXPECT_EQ (lf.findColour (entry.id), juce::Colour (entry.argb)) << juce::String::toHexString (entry.id);
}
} // namespace

TEST (ColourTables, EachSkinCarriesItsTable)
{
    LookAndFeelCustom custom;
    LookAndFeelGreyTextSlider greyTextSlider; // subclasses inherit their base's colours
    LookAndFeelOverlay overlay;
    LfTextEditor textEditor;
    LfBubbleTextEditor bubble;
    LookAndFeelOverlayCheckbox checkbox;
    LookAndFeelContextMenu contextMenu;
    LookAndFeelOverlayButton overlayButton;
    LookAndFeelToolbar toolbar;
    LookAndFeelToolbarAB toolbarAB;

    expectTable (custom, customColourTable);
    expectTable (greyTextSlider, customColourTable);
    expectTable (overlay, overlayColourTable);
    expectTable (textEditor, textEditorColourTable);
    expectTable (bubble, bubbleTextEditorColourTable);
    expectTable (checkbox, overlayCheckboxColourTable);
    expectTable (contextMenu, contextMenuColourTable);
    expectTable (overlayButton, overlayButtonColourTable);
    expectTable (toolbar, toolbarColourTable);
    // toolbarAB is checked against the plain toolbar table, so it must override none of the listed
    // colours.
    expectTable (toolbarAB, toolbarColourTable);

    // A few values as the skins are meant to look.
    EXPECT_EQ (custom.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff151515));
    EXPECT_EQ (custom.findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (overlay.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xfff2f2f2));
    EXPECT_EQ (overlay.findColour (juce::AlertWindow::outlineColourId), juce::Colours::white);
    EXPECT_EQ (textEditor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xffe3e3e3));
    EXPECT_EQ (contextMenu.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xffe0e0e0));
    EXPECT_EQ (overlayButton.findColour (juce::ToggleButton::textColourId), juce::Colours::black);
    EXPECT_EQ (toolbar.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff323232));
    EXPECT_EQ (toolbar.findColour (0x1005006), juce::Colour (0xffd3d3d3)); // kept under its classic number
}

TEST (ColourTables, VariantTablesAgreeWhereTheyShouldAndDifferWhereTheyShould)
{
    LfTextEditor textEditor;
    LfBubbleTextEditor bubble;
    LookAndFeelOverlayCheckbox checkbox;
    LookAndFeelOverlay overlay;

    int textEditorChanges = 0;
    for (int id : colourTableIds)
    {
        // The tick boxes end up with exactly the text fields' colours.
        EXPECT_EQ (checkbox.findColour (id), textEditor.findColour (id)) << juce::String::toHexString (id);

        // Text colours are the only ids where the bubble editor may differ from the checkbox, and
        // for those it must be black. Every other id in colourTableIds must match.
        const bool textColour = id == juce::TextEditor::textColourId || id == juce::Label::textColourId;
        if (textColour)
            EXPECT_EQ (bubble.findColour (id), juce::Colours::black);
        else
            EXPECT_EQ (bubble.findColour (id), checkbox.findColour (id)) << juce::String::toHexString (id);

        if (textEditor.findColour (id) != overlay.findColour (id))
            ++textEditorChanges;
    }
    // 14 is the number of ids in colourTableIds where the text editor's colour differs from the
    // overlay's. Adding or removing an override in either table changes this count.
    EXPECT_EQ (textEditorChanges, 14);
}

TEST (ColourTables, BigLabelKeepsJuceDefaults)
{
    LookAndFeelBigLabel big;
    // BigLabel is compared with a fresh LookAndFeel_V3, so it must set none of the ids in
    // colourTableIds.
    juce::LookAndFeel_V3 defaults;
    for (int id : colourTableIds)
        EXPECT_EQ (big.findColour (id), defaults.findColour (id)) << juce::String::toHexString (id);
}

TEST (SettingsGlyphs, MarkerIsABlueDiscWithAWhiteMark)
{
    MenuMarker marker;
    // On a 10 by 10 marker, (0,0) lies outside the disc and (1,5) sits on the left rim at
    // mid-height. The white mark is accepted at (5,4) or (4,4) to allow for antialiasing.
    marker.setBounds (0, 0, 10, 10);
    const auto image = paint (marker);

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // outside the disc
    const auto rim = image.getPixelAt (1, 5);
    EXPECT_GT (rim.getBlue(), 200);
    EXPECT_LT (rim.getRed(), 60);
    EXPECT_TRUE (isWhite (image.getPixelAt (5, 4)) || isWhite (image.getPixelAt (4, 4)));
}

TEST (SettingsGlyphs, MousePictureBetweenItsLabels)
{
    MouseToggleButton button;
    button.mouseOutline = loadMouseOutline();
    button.setBounds (0, 0, 192, 56);

    const auto outline = button.mouseOutline.getBounds();
    // The outline's bounds are in the path's own units, not pixels, so the button must scale them
    // down to its height.
    EXPECT_NEAR (outline.getWidth(), 254.0f, 20.0f);
    EXPECT_NEAR (outline.getHeight(), 475.0f, 20.0f);

    const auto image = render (192, 56, [&] (juce::Graphics& g)
    {
        g.fillAll (juce::Colours::red); // no blend of the labels over red is the mouse's grey
        button.paintButton (g, false, false);
    });

    // The mouse fits (38, 0, 115, 56): 56 high, about 30 wide, centred on 95.5.
    // Any coverage of the mouse's grey over red, between the labels.
    const auto isMouse = [] (juce::Colour c) { return c.getGreen() > 0 && c.getGreen() == c.getBlue() && c.getRed() < 250; };
    // Searching only columns 60 to 129 keeps the labels out of the mouse's box. The result is
    // shifted back by 60 into button coordinates.
    const auto mouse = inkBounds (image.getClippedImage ({ 60, 0, 70, 56 }), isMouse).translated (60, 0);
    EXPECT_EQ (mouse.getY(), 0);
    EXPECT_EQ (mouse.getBottom(), 56);
    // The width keeps the outline's aspect ratio: 56 × 254 / 475 ≈ 29.9, about 30 pixels.
    EXPECT_NEAR (mouse.getWidth(), 56.0f * outline.getWidth() / outline.getHeight(), 2.0f);
    EXPECT_NEAR (mouse.toFloat().getCentreX(), 95.5f, 1.5f);

    const auto isBlackText = [] (juce::Colour c) { return c.getRed() < 60; };

    // Black labels: the left one ends at 57, the right one starts at 134.
    const auto leftText = inkBounds (image.getClippedImage ({ 0, 0, 70, 56 }), isBlackText);
    const auto rightText = inkBounds (image.getClippedImage ({ 120, 0, 72, 56 }), isBlackText);
    EXPECT_LE (leftText.getRight(), 58);
    EXPECT_GE (leftText.getRight(), 54);
    // rightText is measured inside a crop that starts at x 120, so 120 is added back to compare it
    // with the label's start at 134.
    EXPECT_GE (rightText.getX() + 120, 134);
    EXPECT_LE (rightText.getX() + 120, 136);
    EXPECT_LE (leftText.getBottom(), 18 + 4); // baseline 18, descenders below

    // Toggling swaps the labels and keeps the picture.
    button.setToggleState (true, juce::dontSendNotification);
    const auto toggled = render (192, 56, [&] (juce::Graphics& g)
    {
        g.fillAll (juce::Colours::red); // no blend of the labels over red is the mouse's grey
        button.paintButton (g, false, false);
    });
    EXPECT_EQ (inkBounds (toggled.getClippedImage ({ 60, 0, 70, 56 }), isMouse).translated (60, 0), mouse);
    // A difference above 100 shows that the labels moved, while the line above holds the mouse's
    // box unchanged.
    EXPECT_GT (maxDifference (toggled, image), 100);
}
