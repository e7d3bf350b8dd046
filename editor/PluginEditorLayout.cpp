// The editor's interface scale, its size limits and where every control goes.

#include "editor/PluginEditor.h"

#include "framework/editor/overlays/AbstractOverlay.h"
#include "framework/editor/overlays/DynamicHelpOverlay.h"
#include "framework/editor/overlays/InfoBanner.h"
#include "framework/editor/overlays/ZMKDialog.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "lookandfeel/SlicedImages.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Upper bound for both width and height, whatever the scale.
constexpr int maximumEditorSize = 5000;

/** The first attribute of the kept "param" element whose name is the given
    one without regard to case, read as a leading integer; 0 when absent. */
int storedSizeAttribute (const juce::XmlElement& element, const char* name)
{
    // The first attribute that matches wins. strtol reads only leading digits, so "830px" gives
    // 830 and a non-numeric value gives 0.
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (element.getAttributeName (i).equalsIgnoreCase (name))
            return (int) std::strtol (element.getAttributeValue (i).toRawUTF8(), nullptr, 10);

    return 0;
}
} // namespace

// Works on a copy of the processor's param element. Each missing attribute leaves its output at 0.
void QuellwoodLabsTemplateAudioProcessorEditor::readStoredSize (int& width, int& height) const
{
    const auto param = vellProcessor.getParamElementCopy();
    width = storedSizeAttribute (param, "width");
    height = storedSizeAttribute (param, "height");
}

void QuellwoodLabsTemplateAudioProcessorEditor::applyStoredSize()
{
    // A change of scale, of the analyser mode or a loaded state only shows
    // the size the user gave within the limits in force. Keeping the fitted
    // size would make a scale's minimum stick: 830 x 598 grows to 1245 x 681
    // at 150 %, and 100 % would then keep that size for good.
    int width = 0, height = 0;
    readStoredSize (width, height);
    // keep is false, so the fitted size is never stored over the size the user gave.
    fitEditorSize (width, height, false);
    // fitEditorSize returns without setBounds when the size is unchanged, so the layout is redone
    // here to follow a new scale anyway.
    resized();
}

// Rounds half up. Example: 454 at 1.25 is 567.5 and gives 568; -4 at 1.25 gives -5.
int QuellwoodLabsTemplateAudioProcessorEditor::scaled (float c) const noexcept
{
    return (int) std::floor (c * uiScale + 0.5f);
}

// Example at 1.0: width 830, full height 28 + 570 = 598, a minimum of 76 % of that truncated to
// 454, and compact 28 + 236 = 264.
QuellwoodLabsTemplateAudioProcessorEditor::SizeLimits QuellwoodLabsTemplateAudioProcessorEditor::sizeLimitsFor (float s)
{
    const auto limits = [] (int width, int toolbar, int panelHeight, int compactPanelHeight)
    {
        const int full = toolbar + panelHeight;
        return SizeLimits { width, full, (int) ((float) full * 0.76f), toolbar + compactPanelHeight };
    };

    // The scale is compared exactly, so any value other than 1.25 or 1.5 gets the 100 % figures.
    if (s == 1.25f)
        return limits (1038, 35, 713, 294);

    if (s == 1.5f)
        return limits (1245, 42, 855, 352);

    return limits (830, 28, 570, 236);
}

//==============================================================================
void QuellwoodLabsTemplateAudioProcessorEditor::setUiScale (float newScale)
{
    // applyStoredSize fits and lays out with the scale's limits and scaled(), so it comes after
    // chooseUiScale and the rescaling of the children.
    chooseUiScale (newScale);
    applyScaleToChildren();
    // The product window keeps the size the user gave it, within the new limits.
    applyStoredSize();
    finishUiScaleChange();
}

// The path for the user's own resize drags, which are stored as the user's size.
void QuellwoodLabsTemplateAudioProcessorEditor::setEditorSize (int width, int height)
{
    fitEditorSize (width, height, true);
}

void QuellwoodLabsTemplateAudioProcessorEditor::fitEditorSize (int width, int height, bool keep)
{
    const auto limits = sizeLimitsFor (uiScale);

    // While the analyser-mode parameter reads 4, any requested size is ignored and the editor is
    // pinned at the minimum width and the compact height.
    if (parameterAt (paramAnalyserMode).getProcessingInt() == 4)
    {
        if (getWidth() != limits.minWidth || getHeight() != limits.compactHeight)
            setBounds (getX(), getY(), limits.minWidth, limits.compactHeight);

        return;
    }

    // Example at 1.0: a drag to 700 x 400 becomes 830 x 454, and 6000 x 6000 becomes 5000 x 5000.
    const int w = juce::jmin (juce::jmax (limits.minWidth, width), maximumEditorSize);
    const int h = juce::jlimit (0, maximumEditorSize, juce::jmax (limits.minHeight, height));

    if (w == getWidth() && h == getHeight())
        return;

    // A zero or negative dimension, as from a size never stored, gives the minimum width and the
    // full height without storing. For 0 x 0 at 1.0 that is 830 x 598.
    if (width > 0 && height > 0)
    {
        if (keep)
            vellProcessor.storeEditorSize (w, h);

        setBounds (getX(), getY(), w, h);
    }
    else
    {
        setBounds (getX(), getY(), w, limits.fullHeight);
    }
}

// The base class rescales first. Captions are rescaled and then placed, because placeCaption reads
// uiScale and the control's bounds.
void QuellwoodLabsTemplateAudioProcessorEditor::applyScaleToChildren()
{
    QuellwoodLabsEditor::applyScaleToChildren();

    applyInterfaceScale (background, uiScale);

    for (auto* laf : editorLookAndFeels())
        laf->scale = uiScale;

    applyInterfaceScale (routingGraph, uiScale);
    applyInterfaceScale (display, uiScale);
    applyShapeButtonImages();

    for (auto* caption : controlLabels)
    {
        applyInterfaceScale (*caption, uiScale);
        placeCaption (*caption);
    }

    // Knobs and value boxes draw with the new skin sizes.
    controlPanel.repaint();
}

void QuellwoodLabsTemplateAudioProcessorEditor::applyShapeButtonImages()
{
    // Off image when normal or hovered, on image when pressed or on; the
    // transparent corners of the art do not count as hits.
    static constexpr const char* stems[numShapeButtons][2] = { { "imageButtonCOff", "imageButtonCOn" },
                                                                { "imageButtonAOff", "imageButtonAOn" },
                                                                { "imageButtonBOff", "imageButtonBOn" } };
    // Transparent overlay colours: the images are drawn without tint.
    const juce::Colour none (0x00000000);

    for (int b = 0; b < numBands; ++b)
    {
        // stems is indexed by the shape constants, so each shape's row must sit at that shape's
        // value.
        for (int shape : { shapeHighShelf, shapeBell, shapeLowShelf })
        {
            const auto off = getScaledImage (stems[shape][0], uiScale);
            const auto on = getScaledImage (stems[shape][1], uiScale);
            shapeButtons[(size_t) shape][(size_t) b].setImages (true, false, false, off, 1.0f, none, off, 1.0f, none,
                                                                on, 1.0f, none, 0.5f);
        }
    }
}

void QuellwoodLabsTemplateAudioProcessorEditor::placeCaption (ControlLabel& caption)
{
    const auto* control = caption.captionedControl;

    if (control == nullptr)
        return;

    // The cast truncates toward zero. At 1.0, t1 is -19 and t2 is 20, so the caption sits 19
    // pixels above the control, 20 tall and 4 pixels wider on each side.
    const int t1 = (int) (-19.5f * uiScale);
    const int t2 = (int) (20.5f * uiScale);
    caption.setBounds (control->getX() - 4, control->getY() + t1 + caption.captionOffsetY,
                       juce::jmax (control->getWidth() + 8, 0), juce::jmax (t2, 0));
}

//==============================================================================
void QuellwoodLabsTemplateAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Opaque black behind every child.
    g.fillAll (juce::Colour (0xFF000000));
}

void QuellwoodLabsTemplateAudioProcessorEditor::placeTextBox (juce::Slider& slider, bool below, int width, int height)
{
    // The false keeps the value box editable.
    slider.setTextBoxStyle (below ? juce::Slider::TextBoxBelow : juce::Slider::TextBoxAbove, false, width, height);
}

void QuellwoodLabsTemplateAudioProcessorEditor::setKnobArea (BetterSlider& slider, juce::Rectangle<float> area)
{
    slider.markerArea = area;
    // setBounds calls resized only when the size changes, so it is called directly to apply the
    // new markerArea.
    slider.resized();
}

// The toolbar is laid out first because the option row further down reads copyAToBButton's right
// edge.
void QuellwoodLabsTemplateAudioProcessorEditor::resized()
{
    controlPanel.setBounds (getLocalBounds());

    toolbarRightInset = 0;
    toolbarLeftInset = controlPanel.getX();
    layOutToolbar();

    const int W = controlPanel.getWidth(), H = controlPanel.getHeight();
    const int tb = toolbarHeight;
    // Centres a block 454 scaled pixels wide. Example: W 830 at 1.0 gives x0 = 188.
    const int x0 = (W - scaled (454)) / 2;
    auto S = [this] (float c) { return scaled (c); };

    background.setBounds (0, tb, W, H - tb);

    // Knob areas and value boxes of the knob sizes.
    const juce::Rectangle<float> bigKnob (0.0f, 0.0f, (float) S (75), (float) S (76));
    const juce::Rectangle<float> thresholdKnob (0.0f, 0.0f, (float) S (69), (float) S (70));
    const juce::Rectangle<float> smallKnob (0.0f, 0.0f, (float) S (49), (float) S (49));

    auto layOutKnob = [&] (BetterSlider& slider, juce::Rectangle<int> bounds, int boxWidth, const juce::Rectangle<float>* knob)
    {
        slider.setBounds (bounds);
        placeTextBox (slider, true, boxWidth, S (21));

        if (knob != nullptr)
            setKnobArea (slider, *knob);
    };

    // Every band gets the same rectangles; only the selection and active buttons are spread along
    // the row.
    for (int b = 0; b < numBands; ++b)
    {
        const auto u = (size_t) b;

        // Buttons step S(55) + 1 apart. At 1.0, band 0 is at x0 + 63 and band 1 at x0 + 119.
        bandSelectionButton[u].setBounds (x0 + S (63) + b * (S (55) + 1), H - S (222), S (55), S (40));
        bandActiveButton[u].setBounds (bandSelectionButton[u].getX(), H - S (222) + S (38), S (55), S (21));
        bandDynButton[u].setBounds (x0 + S (231), H - S (138), S (76), S (26));
        bandWidebandButton[u].setBounds (x0 + S (318), H - S (138), S (61), S (26));

        layOutKnob (qSlider[u], { x0, H - S (89), S (50), S (74) }, S (54), nullptr);
        layOutKnob (freqSlider[u], { x0 + S (68), H - S (89), S (50), S (74) }, S (54), nullptr);
        layOutKnob (gainSlider[u], { x0 + S (138), H - S (112), S (76), S (97) }, S (58), &bigKnob);
        layOutKnob (thresholdSlider[u], { x0 + S (233), H - S (106), S (70), S (91) }, S (58), &thresholdKnob);
        layOutKnob (ratioSlider[u], { x0 + S (325), H - S (89), S (50), S (74) }, S (54), &smallKnob);

        attackSlider[u].setBounds (x0 + S (398), H - S (88) - 1, S (50) + S (2), S (21));
        placeTextBox (attackSlider[u], false, S (50), S (21));
        releaseSlider[u].setBounds (x0 + S (398), H - S (36), S (50) + S (2), S (21));
        placeTextBox (releaseSlider[u], false, S (50), S (21));

        shapeButtons[shapeLowShelf][u].setBounds (x0 + S (-4), H - S (138), S (42), S (26));
        shapeButtons[shapeBell][u].setBounds (x0 + S (35), H - S (138), S (42), S (26));
        shapeButtons[shapeHighShelf][u].setBounds (x0 + S (74), H - S (138), S (42), S (26));

        bandLabel[u].setBounds (x0 + S (378), H - S (135), S (90), S (20));
    }

    // Placed from bandLabel[0], so this must come after the band loop.
    wideBandLabel.setBounds (bandLabel[0].getX() + S (-12), bandLabel[0].getY(), S (90), S (20));
    groupLabel.setBounds (wideBandLabel.getBounds());
    routingGraph.setBounds (x0 + S (3), H - S (123), S (120), S (105));

    // Copies gainSlider[0]'s bounds, which the band loop has just set.
    layOutKnob (gainSliderW, gainSlider[0].getBounds(), S (58), &bigKnob);
    layOutKnob (thresholdSliderW, { x0 + S (233), H - S (106), S (70), S (91) }, S (58), &thresholdKnob);
    layOutKnob (ratioSliderW, { x0 + S (325), H - S (89), S (50), S (74) }, S (54), &smallKnob);
    attackSliderW.setBounds (x0 + S (398), H - S (88) - 1, S (50) + S (2), S (21));
    placeTextBox (attackSliderW, true, S (54), S (21));
    releaseSliderW.setBounds (x0 + S (398), H - S (36), S (50) + S (2), S (21));
    placeTextBox (releaseSliderW, true, S (54), S (21));
    bandDynButtonW.setBounds (x0 + S (231), H - S (138), S (76), S (26));

    hpActiveButton.setBounds (S (20), H - S (138), S (55), S (26));
    lpActiveButton.setBounds (S (82), H - S (138), S (55), S (26));
    hpFreqSlider.setBounds (S (19), H - S (88) + S (3), S (56), S (21));
    placeTextBox (hpFreqSlider, true, S (54), S (21));
    lpFreqSlider.setBounds (S (81), H - S (88) + S (3), S (56), S (21));
    placeTextBox (lpFreqSlider, true, S (54), S (21));
    hpSlopeSlider.setBounds (S (19), H - S (36), S (56), S (21));
    lpSlopeSlider.setBounds (S (81), H - S (36), S (56), S (21));

    bypassButton.setBounds (W - S (76), H - S (222), S (55), S (40));
    deltaButton.setBounds (W - S (76), H - S (222) + S (38), S (56), S (26));
    soloButton.setBounds (x0 + S (300), H - S (222), S (48), S (64));
    orderByFreqButton.setBounds (x0 + S (300) + S (48), H - S (222), S (48), S (64));
    eqGainButton.setBounds (W - S (139), H - S (138), S (55), S (26));
    layOutKnob (dryMixSlider, { W - S (136), H - S (89), S (50), S (74) }, S (54), nullptr);

    const juce::Rectangle<float> outKnob (0.0f, (float) S (2), (float) S (49), (float) S (49));
    layOutKnob (outGainSlider, { W - S (73), H - S (115), S (50), S (74) }, S (54), &outKnob);

    // The option row starts right of the toolbar's A/B copy button.
    const int r = copyAToBButton.getRight();
    displayModeCombo.setBounds (r + S (12), S (3), S (68), S (22));
    qualityCombo.setBounds (displayModeCombo.getRight(), S (3), S (76), S (22));
    channelsCombo.setBounds (qualityCombo.getRight(), S (3), S (69), S (22));
    sidechainModeCombo.setBounds (channelsCombo.getRight(), S (3), S (69), S (22));

    // Example at 1.0 and height 598: the display is 322 tall. A window lower than 276 scaled
    // pixels clamps it to 0.
    display.setBounds (S (10), tb + S (10), W - S (21), juce::jmax (0, H - S (276)));

    // The analyser buttons close up in a low window.
    const float full = (float) sizeLimitsFor (uiScale).fullHeight;
    // Example at 1.0 with a full height of 598: below 472.42 the spacing is 11, below 520.26 it is
    // 15, and otherwise 18.
    const int d = (full * 0.79f > (float) H) ? S (11) : (full * 0.87f > (float) H) ? S (15) : S (18);
    const int ax = W - S (47), ay = tb + S (17);
    analyzerIn.setBounds (ax, ay, S (32), S (16));
    analyzerOut.setBounds (ax, ay + d, S (32), S (16));
    analyzerSC.setBounds (ax, ay + 2 * d, S (32), S (16));
    analyzerOff.setBounds (ax, ay + 3 * d, S (32), S (16));

    darknessLayer.setBounds (0, tb, W, H - tb);

    // The same test that sets the display's height, so it is true exactly when that height is
    // above 0.
    displayHasArea = H - S (276) > 0;

    // Captions are placed last because they follow the bounds just given to their controls.
    for (auto* caption : controlLabels)
        placeCaption (*caption);
}
