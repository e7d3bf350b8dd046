#pragma once

#include "lookandfeel/ScalableLookAndFeel.h"

/** The editor's dark toolbar: rounded gradient buttons with white text and a
    soft shadow, the preset box, the menus that use it and the editor's
    tooltips. */
class LookAndFeelToolbar : public ScalableLookAndFeel
{
public:
    LookAndFeelToolbar();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool isMouseOver, bool isButtonDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOver, bool isButtonDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The shared button body: three rounded gradients (body, highlight, face),
        darker while pressed and dimmer when disabled. */
    void drawToolbarButtonBackground (juce::Graphics&, bool pressed, bool enabled, float width, float height);

    /** The tooltip's text: centred, 13 × scale, wrapped at ⌊360.5 × scale⌋. */
    juce::TextLayout layoutToolbarTooltip (const juce::String& text, juce::Colour colour) const;

    /** The tooltip window's size for a text: the layout plus 16 × 8 (× scale). */
    juce::Point<int> getTooltipSize (const juce::String& text) const;

protected:
    /** The text box shared by the toolbar's text drawing, moved by dx. */
    static juce::Rectangle<int> textBox (const juce::Component&, int dx);

    /** A shadow one pixel right and down, then the text, in the text box moved by dx. */
    static void drawShadowedText (juce::Graphics&, const juce::Component&, const juce::String& text,
                                  juce::Colour shadow, juce::Colour colour, int dx = 0);

    /** The A/B switch: body, then "A" left and "B" right of the centre, the live one bright. */
    void drawLetterPair (juce::Graphics&, juce::ToggleButton&, bool aIsLive, bool isButtonDown);
};

/** Toolbar buttons that show one icon glyph (undo, redo, help, settings, presets). */
class LookAndFeelToolbarSymbol : public LookAndFeelToolbar
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;

    /** The glyph's height before scaling: arrows and carets 10, U+F27E 13, others 12.4. */
    static float glyphHeight (const juce::String& text);
};

/** The A/B switch while state A is live: a bright "A" beside a dim "B". */
class LookAndFeelToolbarAB : public LookAndFeelToolbar
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;
};

/** The A/B switch while state B is live: a dim "A" beside a bright "B". */
class LookAndFeelToolbarBA : public LookAndFeelToolbar
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;
};
