/*
 * Supplies the two help documents compiled into the program as text, a parser that turns either
 * text into an XML tree the caller owns, and the fixed lists of help ids that the toolbar and the
 * product editor register. Callers take the text first and then parse it, because parsing is kept
 * apart from reading the resources.
 */
#include "framework/editor/overlays/HelpDocuments.h"

#include <VellResources.h>

namespace HelpDocuments
{
    juce::String toolbarText()
    {
        // The resource's byte count bounds the decoding, so the data does not need a terminating
        // zero.
        return juce::String::fromUTF8 (VellResources::ToolbarHelp_xml, VellResources::ToolbarHelp_xmlSize);
    }

    juce::String productText()
    {
        return juce::String::fromUTF8 (VellResources::ProductHelp_xml, VellResources::ProductHelp_xmlSize);
    }

    std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        // The whole text is parsed at once, and the returned tree is owned by the caller alone.
        return juce::parseXML (text);
    }

    // Each id names an element in the toolbar document; the help overlay matches them without
    // regard to ASCII case.
    const std::array<const char*, 5> toolbarIds { "undoRedo", "presetManagement", "abStates", "settings", "help" };

    // The declared size must agree with the entries: a longer list does not compile, and a shorter
    // one leaves null pointers at the end.
    const std::array<const char*, 54> productIds {
        // Fixed regions.
        "bandSelectionButton", "bandActiveButton", "hpActiveButton", "lpActiveButton", "hpFreqSlider",
        "lpFreqSlider", "hpSlopeSlider", "lpSlopeSlider", "dryMixSlider", "outGainSlider", "deltaButton",
        "bypassButton", "orderByFreqButton", "soloButton", "eqGainButton", "analyzerOff", "analyzerIn",
        "analyzerOut", "analyzerSC", "displayVAxis", "displayHAxisLeft", "displayHAxisRight", "display",
        "resizeHandle",
        // One band.
        "qSlider", "freqSlider", "gainSlider", "thresholdSlider", "ratioSlider", "attackSlider",
        "releaseSlider", "shapeButtons", "bandDynButton", "bandWidebandButton",
        // Several bands.
        "qSliderG", "freqSliderG", "gainSliderG", "thresholdSliderG", "ratioSliderG", "attackSliderG",
        "releaseSliderG", "shapeButtonsG", "bandDynButtonG", "bandWidebandButtonG",
        // No band: the wideband section.
        "gainSliderW", "thresholdSliderW", "ratioSliderW", "attackSliderW", "releaseSliderW", "bandDynButtonW",
        // Selectors.
        "qualityCombo", "channelsCombo", "analyzerModeCombo", "sidechainModeCombo"
    };
}
