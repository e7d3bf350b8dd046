#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>

/** One entry of a look-and-feel's colour table: a JUCE colour id and its ARGB value. */
struct ColourTableEntry
{
    int id;
    juce::uint32 argb;
};

/** The base of every skin of the window. It carries the interface scale that
    the owning editor or panel writes (1.0, 1.25 or 1.5) and the rules all
    skins share: which image set a scale picks, when a control counts as
    disabled, and how a colour table is applied. */
class ScalableLookAndFeel : public juce::LookAndFeel_V3
{
public:
    ScalableLookAndFeel() = default;

    /** The interface scale. Sizes multiply base values by it unchanged; image
        sets are chosen from it by exact comparison (see bySet). */
    float scale = 1.0f;

    /** The image-set rule: exactly 1.25 picks the 125 % value, otherwise
        exactly 1.5 the 150 % value, anything else the 100 % value. */
    template <typename T>
    T bySet (T at100, T at125, T at150) const noexcept
    {
        if (scale == 1.25f) return at125;
        if (scale == 1.5f)  return at150;
        return at100;
    }

    /** The whole part of n × scale (truncated towards zero). */
    int scaledInt (float n) const noexcept { return (int) (n * scale); }

    /** Left and right caps of the three-slice skins: 10, 13 or 15 by image set. */
    int skinCaps() const noexcept { return bySet (10, 13, 15); }

    /** A control is disabled when it or any of its parents is. */
    static bool isDisabled (const juce::Component& c) { return ! c.isEnabled(); }

    /** Applies a colour table over the current colours, in order. */
    void applyColourTable (const ColourTableEntry* entries, std::size_t count);

    template <std::size_t N>
    void applyColourTable (const std::array<ColourTableEntry, N>& table)
    {
        applyColourTable (table.data(), N);
    }

    /** A plug-in must never beep at the host's console: JUCE plays its alert
        sound by writing BEL to stdout on Linux whenever a click hits a
        component blocked by a modal dialog. */
    void playAlertSound() override {}

    /** Every menu drawn with a skin has what it covered painted again when
        it closes (see MenuCover). */
    void preparePopupMenuWindow (juce::Component& menuWindow) override;

    /** Every skin draws with the embedded regular face (JUCE asks only the
        default look-and-feel); without the embedded fonts, JUCE's own. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

protected:
    /** A slider's value box: the 14-pixel embedded face, centred, in the
        slider's own text-box colours (clear on a LinearBar, whose editor is
        a little see-through), with the given outline and size. */
    static juce::Label* makeSliderTextBox (juce::Slider&, juce::Colour outline, int width, int height);

    /** A popup menu item inside its one-pixel border r: the highlight, the
        icon or tick in a strip 5/4 of the row high at the left (inset by
        4.5 × scale), the sub-menu arrow at the right, then the text in font
        left of rightGap pixels, dimmed when inactive. The text colour stays
        set; returns the text's area, where the caller puts the shortcut. */
    juce::Rectangle<int> drawPopupMenuItemBody (juce::Graphics&, juce::Rectangle<int> r, const juce::Font& font,
                                                bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                                const juce::String& text, const juce::Drawable* icon,
                                                const juce::Colour* textColour, int rightGap);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScalableLookAndFeel)
};

/** Makes a skin the process-wide default look-and-feel. JUCE asks only the
    default look-and-feel which face a font without its own typeface gets, and
    caches the answers: the cache is cleared so that fonts resolved before
    keep no other face. */
inline void makeDefaultLookAndFeel (juce::LookAndFeel& lf)
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    juce::Typeface::clearTypefaceCache();
}

/** Fitted text in one call, the way the skins draw nearly all their text. */
inline void drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                        juce::Justification justification, int maxLines, float minScale)
{
    g.drawFittedText (text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                      justification, maxLines, minScale);
}

/** A rectangle whose size would go negative after a reduction keeps size 0. */
inline juce::Rectangle<int> nonNegative (int x, int y, int w, int h)
{
    return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
}
