#pragma once

#include "editor/ScalableComp.h"
#include "lookandfeel/SlicedImages.h"

/** The window's face below the toolbar: the background image of the scale
    stretched in nine slices, the bottom panel centred at the bottom edge and
    the mark of the resize corner (not in the compact window without a
    display). Everything else is drawn over it. */
class Background : public ScalableComp
{
public:
    Background();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Whether the painted face is kept in an image (it is from the start). */
    void keepInImage (bool keep);

    /** The nine-slice borders, in pixels of the scale's background image. */
    static SliceBorders sliceBorders (float scale);

    /** How far above the bottom edge the panel image starts at a scale. */
    static int panelTopFromBottom (float scale);

    /** Set while the analyser mode is "Display: Hidden". */
    bool displayHidden = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Background)
};
