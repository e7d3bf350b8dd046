#pragma once

#include "framework/editor/overlays/AbstractOverlay.h"

#include <limits>
#include <memory>
#include <vector>

/** The help layer: a transparent overlay over the whole editor that shows a
    speech bubble with a headline and an explanation beside the registered
    control area under the mouse.

    It polls the mouse every 200 ms; clicks pass through it to the editor. The
    editors register their areas on it right after it is made and again on
    every refresh, each time from an empty list (clearHelpRegions, then
    addHelpRegion per area), so the areas follow the controls shown. It sends
    neither action strings nor change messages: the help button ends help
    mode and the editor deletes the layer. */
class DynamicHelpOverlay : public AbstractOverlay,
                           public juce::Timer
{
public:
    struct HelpRegion
    {
        juce::Rectangle<int> area;
        juce::String helpId;
        /** -1 automatic, 0 below, 1 left, 2 above, 3 right, 4 below the centre. */
        int placement = -1;
        int extra = 0;

        bool sameAs (const HelpRegion& other) const
        {
            return area == other.area && placement == other.placement && helpId == other.helpId;
        }
    };

    /** Parses the compiled help documents. */
    DynamicHelpOverlay();

    /** For tests: parses the given documents instead. */
    DynamicHelpOverlay (const juce::String& productDocument, const juce::String& toolbarDocument);

    ~DynamicHelpOverlay() override;

    void addHelpRegion (const juce::Rectangle<int>& area, const juce::String& helpId, int placement, int extra);
    void clearHelpRegions();

    /** The base behaviour, then the text's look-and-feel scale and its font
        (14 x scale), also when the value was unchanged. */
    void setScale (float newScale) override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    /** Reads the mouse and updates the bubble. */
    void timerCallback() override;

    /** The tick's work for a mouse position in the overlay's coordinates. */
    void updateForMousePosition (juce::Point<int> position);

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

    /** Looks an id up (ASCII case ignored): the product document first, then
        the toolbar document, whose entry wins. False when neither holds it.
        An entry without a title gets the headline "Warning: Missing headline". */
    bool findHelpEntry (const juce::String& helpId, juce::String& headlineOut, juce::String& textOut) const;

    /** The bubble's bounds for the region at index (an empty region at the
        origin with automatic placement when the index is out of range); also
        moves the text into the bubble. */
    juce::Rectangle<int> getBubbleBounds (int regionIndex);

    /** Where the bubble goes for a region (its placement, or the automatic
        choice when that is -1). */
    int choosePlacement (const HelpRegion& region) const;

    int getBubbleMaxWidth() const noexcept        { return bubbleMaxWidth; }
    int getCurrentRegion() const noexcept         { return currentRegion; }
    int getBubbleRegion() const noexcept          { return bubbleRegion; }
    const juce::String& getHeadline() const noexcept { return headline; }
    juce::TextEditor& getHelpText() noexcept      { return helpText; }
    juce::Rectangle<int> getLastRepaintArea() const noexcept { return lastRepaintArea; }
    const std::vector<HelpRegion>& getHelpRegions() const noexcept { return helpRegions; }

    /** The headline's box inside a bubble. */
    juce::Rectangle<int> headlineBoxFor (juce::Rectangle<int> bubble) const;

    /** The pointer from a bubble of placement p into the region. */
    juce::Path pointerFor (const HelpRegion& region, int placement) const;

private:
    HelpRegion regionAt (int index) const;
    juce::Rectangle<int> computeBubbleBounds (const HelpRegion& region) const;
    juce::Rectangle<int> placeBubble (const HelpRegion& region);
    bool currentRegionStillListed();
    void hideBubble();
    void refreshArea (juce::Rectangle<int> area);
    juce::Rectangle<int> expandedForRepaint (juce::Rectangle<int> bubble) const;
    juce::Rectangle<int> areaToRefresh (const HelpRegion& region, juce::Rectangle<int> bubble) const;

    int bubbleMaxWidth = 0;
    juce::Point<int> lastMousePosition { std::numeric_limits<int>::min(), std::numeric_limits<int>::min() };
    std::unique_ptr<juce::XmlElement> productHelpRoot, toolbarHelpRoot;
    std::vector<HelpRegion> helpRegions;
    juce::Rectangle<int> lastRepaintArea;
    juce::TextEditor helpText;
    LfBubbleTextEditor helpTextLookAndFeel;
    int currentRegion = -1;
    juce::String headline;
    int bubbleRegion = -1;

    // The regions the indices above named when they were set: the list is
    // rebuilt on every refresh, and the indices are found again from these.
    HelpRegion currentRegionData, bubbleRegionData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicHelpOverlay)
};
