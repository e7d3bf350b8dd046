#pragma once

#include "editor/ScalableComp.h"

/** A shade over the whole control area. The editor keeps it hidden; the
    bypass switch lies in front of it, so it stays usable while the shade
    is shown. A click on the shade reaches the editor as a button click. */
class DarknessLayer : public ScalableButton
{
public:
    DarknessLayer() : ScalableButton ({}) {}

    void paintButton (juce::Graphics& g, bool, bool) override { g.fillAll (juce::Colour (0x99000000)); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DarknessLayer)
};
