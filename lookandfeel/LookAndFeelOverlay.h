#pragma once

#include "lookandfeel/ScalableLookAndFeel.h"

/** The light, vector-drawn skin of everything shown over the plug-in window:
    panels, banners, dialog windows, alert boxes, text fields and tick boxes.
    The editor makes one the process-wide default look-and-feel, so every
    alert, and every menu or tooltip without a skin of its own, is drawn here. */
class LookAndFeelOverlay : public ScalableLookAndFeel
{
public:
    LookAndFeelOverlay();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOver, bool isButtonDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOver, bool isButtonDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown) override;

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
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

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW,
                                     const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                        int titleBarW, int titleBarH,
                                        juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;

    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component&) override;

    /** The overlay button face: a soft shadow, a white rim and a vertical
        gradient by state. The gradient runs in the context's coordinates. */
    virtual void drawOverlayButtonBackground (juce::Graphics&, float x, float y, float width, float height,
                                              bool isMouseOver, bool isButtonDown, bool isEnabled);

    /** The alert box of the given size: a light rounded panel with a grey
        title band and shading lines under it, then the alert's text. */
    void drawAlertPanel (juce::Graphics&, int width, int height, juce::Rectangle<int> textArea,
                         const juce::TextLayout& textLayout);

    /** The overlay tooltip's text: left-aligned, balanced lines of at most
        ⌊300.5 × scale⌋ pixels. */
    juce::TextLayout layoutOverlayTooltip (const juce::String& text, juce::Colour colour) const;

    /** The size a tooltip window takes for a text: its layout, no margin. */
    juce::Point<int> getTooltipSize (const juce::String& text) const;

protected:
    /** Background, text (unless the label is being edited) and a one-pixel
        frame, with the text squeezed at most to minimumHorizontalScale. */
    void drawOverlayLabel (juce::Graphics&, juce::Label&, float minimumHorizontalScale);
};

/** Text fields of the panels (the share code, the settings descriptions). */
class LfTextEditor : public LookAndFeelOverlay
{
public:
    LfTextEditor();

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
};

/** The help overlay's text: white field, black text, no outline. */
class LfBubbleTextEditor : public LookAndFeelOverlay
{
public:
    LfBubbleTextEditor();

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
};

/** Tick boxes of the settings page: the button face with a check glyph. */
class LookAndFeelOverlayCheckbox : public LookAndFeelOverlay
{
public:
    LookAndFeelOverlayCheckbox();

    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown) override;
};

/** Buttons whose text is one glyph of the icon font. */
class LookAndFeelOverlaySymbol : public LookAndFeelOverlay
{
public:
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOver, bool isButtonDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;
};

/** True when the text is exactly one arrow or caret glyph (U+F060–U+F063,
    U+F0D7, U+F0D8), which the symbol skins draw smaller than other glyphs. */
bool isArrowGlyph (const juce::String& text);

/** A popup menu's scroll arrow: a band fading into the background and a
    small triangle in the text colour at alpha 0x7f. */
void drawMenuScrollArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow,
                          juce::Colour background, juce::Colour text);

/** Where a tooltip of the given size goes, placed beside the pointer away
    from the nearer edges and kept within the area. */
juce::Rectangle<int> placeTooltip (juce::Point<int> size, juce::Point<int> screenPos, juce::Rectangle<int> parentArea);
