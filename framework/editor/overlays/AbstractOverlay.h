#pragma once

#include "lookandfeel/LookAndFeelOverlay.h"
#include "lookandfeel/LookAndFeelOverlayButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Base of every panel the window shows over or beside the editor: dialogs,
    banners and the help layer.

    An overlay reports the user's choice by broadcasting an action string and
    asks to be closed by broadcasting a change message, in that order. It never
    deletes itself: its owner (the editor) deletes it after the change message.
    Both messages are posted; one still queued when the overlay is deleted is
    dropped by JUCE's broadcasters, so it reaches nobody.

    It owns its look-and-feel objects; they live exactly as long as the
    overlay. Children inherit overlayLookAndFeel unless given another. */
class AbstractOverlay : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ChangeBroadcaster,
                        public juce::ActionBroadcaster
{
public:
    AbstractOverlay();
    ~AbstractOverlay() override;

    void buttonClicked (juce::Button*) override {}

    /** Takes the editor's interface scale (1.0, 1.25 or 1.5). Only a changed
        value lays the overlay out again and repaints it; subclasses extend
        this and pass the value to their look-and-feels even when unchanged. */
    virtual void setScale (float newScale);

    float getScale() const noexcept { return scale; }

    /** One line of text with a white copy one pixel below it, shortened with
        an ellipsis when it does not fit. useColour false draws 0x55000000. */
    virtual void drawEmbossedText (juce::Graphics& g, const juce::String& text, int x, int y, int w, int h,
                                   bool bold, const juce::Justification& justification, bool useColour,
                                   const juce::Colour& colour, float fontHeight);

    /** Word-wrapped text (regular face at 14 x scale) with a light copy one
        pixel below it; baselineY is the first line's baseline. */
    virtual void drawShadowedText (juce::Graphics& g, const juce::String& text, int startX, int baselineY,
                                   int maximumLineWidth, const juce::Colour& colour);

    void mouseDown (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override {}
    void resized() override {}

protected:
    LookAndFeelOverlay overlayLookAndFeel;
    LookAndFeelOverlayButton overlayButtonLookAndFeel;
    LookAndFeelBigLabel overlayBigLabelLookAndFeel;
    LookAndFeelOverlaySymbol overlaySymbolLookAndFeel;
    float scale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AbstractOverlay)
};

/** An overlay shown as the content of its own ZMKDialog window (share panel,
    preset and instance dialogs, settings page). Subclasses place their texts
    and controls from contentX, contentY and contentWidth, which every resized
    recomputes first (subclasses call WindowOverlay::resized at the start of
    theirs). */
class WindowOverlay : public AbstractOverlay
{
public:
    explicit WindowOverlay (const juce::String& title);

    /** The base behaviour, then the scale of the button and symbol
        look-and-feels, also when the value was unchanged. */
    void setScale (float newScale) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The dialog background with its shading under the title bar; the title
        itself is drawn by the window's title bar, not here. */
    virtual void paintWindow (juce::Graphics& g, const juce::String& title);

    const juce::String& getTitle() const noexcept { return title; }

    /** Layout values of a scale: margin int(14.5 s), content width
        int(420.5 s) - 2 margin. */
    struct Layout
    {
        int windowMargin = 0, contentWidth = 0, contentX = 0, contentY = 0;
    };
    static Layout layoutForScale (float s);

    Layout getLayout() const noexcept { return { windowMargin, contentWidth, contentX, contentY }; }

protected:
    juce::String title;
    int windowMargin = 14;
    int contentWidth = 392;
    int contentX = 14;
    int contentY = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowOverlay)
};
