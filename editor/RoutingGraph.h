#pragma once

#include "editor/ScalableComp.h"

class ParamFrontEnd;

/** The wide-band view's signal-flow picture: one row per band with its
    numeral in a disc and a mark for its dynamics ("t" on, "ts" on and split,
    "*" sticky), two rails joining the rows to the wide-band line, the
    "WIDEBAND" block on that line and the summing node at its end. Drawn
    straight from the parameters on every paint; dimmed while bypassed. */
class RoutingGraph : public ScalableComp
{
public:
    RoutingGraph();

    void paint (juce::Graphics&) override;

    /** Resizing changes nothing: the drawing only depends on the scale. */
    void resized() override {}

    /** What a band's dynamics state (0 Off, 1 On, 2 Sticky) and its split
        switch show: the mark's text and whether the dashed link to the wide
        band is drawn. */
    struct Mark
    {
        juce::String text;
        bool dashedLink = false;
    };
    static Mark markFor (int dynamicsState, bool split);

    /** Set while the host runs the processor through its bypass path. */
    bool hostBypassed = false;

    /** Where the values come from; not owned. Null draws every band off. */
    ParamFrontEnd* paramFrontEnd = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutingGraph)
};

/** Draws one text of the routing graph: semibold at the given height, the
    colour's alpha replaced by 0.95 times alphaFactor, shortened with an
    ellipsis when it does not fit. */
void drawRoutingText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      juce::Justification justification, juce::Colour colour, float fontHeight, float alphaFactor);
