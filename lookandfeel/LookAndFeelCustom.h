#pragma once

#include "lookandfeel/ScalableLookAndFeel.h"
#include "lookandfeel/SlicedImages.h"

#include <optional>

/** The skin of the product editor's own controls: film-strip knobs, value
    boxes behind editable labels, combo boxes, menus and three-slice button
    and toggle skins, with white text in the embedded faces. */
class LookAndFeelCustom : public ScalableLookAndFeel
{
public:
    LookAndFeelCustom();

    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component&) override;
    int getMenuWindowFlags() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOver, bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOver, bool isButtonDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown) override;

    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    void drawTabButtonText (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

    /** Where a knob frame of the given strip width goes in a slider area: the
        knob is not centred horizontally in a wider area, and may overhang a
        smaller one. */
    static juce::Point<int> knobFrameOrigin (int x, int y, int width, int height, int stripWidth);

protected:
    /** What a toggle of this family draws. */
    struct ToggleSkin
    {
        const char* onStem;
        const char* offStem;
        bool onOnlyWhenEnabled = false;
        bool singleCentreColumn = false;
        juce::Font font;
        int topInset = 0;
        int heightReduction = 0;
    };

    void drawSkinnedToggle (juce::Graphics&, juce::ToggleButton&, const ToggleSkin&);

    /** A frame of the strip `stem` at this scale's image set, for the slider's value. */
    void drawKnob (juce::Graphics&, int x, int y, int width, int height, juce::Slider&, const char* stem);

    /** The value box behind a label: three-slice from the top, caps ⌊10.5 × scale⌋. */
    void drawValueBox (juce::Graphics&, int width);

    /** The value box, an optional grey bar at its left, and the label's text
        at 14 × scale in the area. */
    void drawValueBoxLabel (juce::Graphics&, juce::Label&, std::optional<juce::Rectangle<float>> greyBar,
                            juce::Rectangle<int> textArea);

    /** Plain label text with a black copy one pixel below it. */
    void drawShadowedLabel (juce::Graphics&, juce::Label&, float fontHeight);

    /** The text area of the grey value boxes: right of the bar, and the
        borders counted ⌊2.5 × scale⌋ times. */
    juce::Rectangle<int> greyTextArea (const juce::Label&, int leftInset, int rightInset) const;

    /** The bar of the grey slider labels, in unrounded sizes. */
    juce::Rectangle<float> greySliderBar (const juce::Label&) const;

    /** The label's text colour, at half alpha when it is disabled. */
    static juce::Colour labelTextColour (const juce::Label&);

    /** Fitted single-line label text, in the label's justification. */
    static void drawLabelText (juce::Graphics&, const juce::Label&, juce::Rectangle<int> area, juce::Justification);
};

class LookAndFeelSmallSlider : public LookAndFeelCustom
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float, float, float, juce::Slider&) override;
};

class LookAndFeelBigSlider : public LookAndFeelCustom
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float, float, float, juce::Slider&) override;
};

//==============================================================================
// Toggle variants: each draws its toggles with other skins, text size or insets.

class LookAndFeelMedButton : public LookAndFeelCustom
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) override;
};

class LookAndFeelBigButton : public LookAndFeelCustom
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) override;
};

class LookAndFeelMedButtonBigTypo : public LookAndFeelCustom
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) override;
};

class LookAndFeelRegularButton : public LookAndFeelCustom
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) override;
};

class LookAndFeelYellowButton : public LookAndFeelCustom
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) override;
};

class LookAndFeelTextLinkSymbolButton : public LookAndFeelCustom
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) override;
};

class LookAndFeelSmallButtonSymbol : public LookAndFeelCustom
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) override;
};

/** A square toggle with an upper and a lower segment, the one for its state lit. */
class LookAndFeelDirectionButton : public LookAndFeelCustom
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) override;
};

//==============================================================================
// Label variants: value boxes with or without a grey bar, and text-only buttons.

class LookAndFeelGrey : public LookAndFeelCustom
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

class LookAndFeelGreySmallSlider : public LookAndFeelSmallSlider
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

class LookAndFeelGreyBigSlider : public LookAndFeelBigSlider
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

class LookAndFeelGreyTextSlider : public LookAndFeelCustom
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

class LookAndFeelTextSlider : public LookAndFeelCustom
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

/** Buttons without a skin: text only. */
class LookAndFeelNakedButton : public LookAndFeelCustom
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

class LookAndFeelNakedButtonBig : public LookAndFeelNakedButton
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};
