/*
 * Builds and runs the processor's editor. The constructor prepares the grey skin, marks every
 * parameter changed for the editor and asks the processor for the analyser grid and the solo
 * state. It then runs four steps whose order matters: the band controls, then the filter and
 * output controls, then the captions, which label the named children the panel holds at that
 * moment, then the display, the analyser buttons, the shade and the bypass switch. Every slider
 * bound through bindSlider is kept in one list, which rebindControls walks to bind each slider
 * again to the parameter at its index. updateBandControlVisibility picks the visible set from the
 * view mode and the reference band, and captions copy their control's visibility and alpha.
 */
#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
/** One wheel notch on the display moves Q by twice the band Q parameter's
    rounded step over its sub-range. A parameter without a usable range
    (the fallback parameter) gives a plain default step instead of a
    division by zero. */
float wheelStepFor (QuellwoodLabsTemplateAudioProcessor& p)
{
    // Worked example: if niceStep gives 0.05, one notch moves Q by 0.1; a step of zero, a negative
    // step or NaN falls back to 0.05.
    const float step = 2.0f * p.getManager().getParameter (bandParam (0, paramBandQ)).niceStep (true);
    return (std::isfinite (step) && step > 0.0f) ? step : 0.05f;
}

// Ring, dot and marker values are shared by the band and wide-band sliders, so both sets are drawn
// alike.
constexpr juce::uint32 gainRingColour = 0x7FEECC00;
constexpr juce::uint32 thresholdRingColour = 0x660084F2;
constexpr juce::uint32 dotColour = 0x78000000;
constexpr float ratioMarkerPosition = 0.341f;
} // namespace

// The display is built in the initialiser list with the wheel step, so the parameter manager must
// already answer when the base class is constructed.
QuellwoodLabsTemplateAudioProcessorEditor::QuellwoodLabsTemplateAudioProcessorEditor (
    QuellwoodLabsTemplateAudioProcessor& p, std::unique_ptr<EditorServices> editorServices)
    : QuellwoodLabsEditor (p, std::move (editorServices)),
      vellProcessor (p),
      display (wheelStepFor (p))
{
    // The grey skin differs from the others in one colour: the text of its
    // buttons when off.
    lookAndFeelGrey.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFF666666));

    // An editor opened on a processor that has been running (or restored)
    // shows every value at once: the first refresh mirrors all parameters,
    // not only those changed since an earlier editor looked.
    for (int i = 0; i < paramCount; ++i)
        parameterAt (i).markChanged (ParameterChangeMask::editor);

    // The grid is sent here, before any control exists, so the display's frequencies are in place
    // for the first refresh in finishConstruction.
    buildAnalyzerFrequencyGrid();

    // viewMode starts at 0, so the call updateBandControlVisibility (0, false) in
    // finishConstruction changes controls only if the reference band differs from
    // shownReferenceBand.
    viewMode = 0;
    hostBypassed = false;
    bandsInFrequencyOrder = true;

    // An unanswered request leaves the slot empty, which reads as off.
    vellProcessor.requestData (3);
    bandSoloOn = (bool) vellProcessor.getValue (3);
    bandSoloHeldByKeys = false;

    // The background joins the control panel before every control, so it lies behind all of them
    // in the panel's child order.
    setOpaque (true);
    background.setOpaque (true);
    background.setInterceptsMouseClicks (false, false);
    controlPanel.addAndMakeVisible (background);

    setUpBandControls();
    setUpFilterAndOutputControls();
    addCaptions();
    finishConstruction();
}

// editorOpen goes false before the editor is shut down; createEditor sets it true only after
// construction succeeds.
QuellwoodLabsTemplateAudioProcessorEditor::~QuellwoodLabsTemplateAudioProcessorEditor()
{
    vellProcessor.editorOpen.store (false);
    shutDownEditor();

    // The display listener is removed by hand because finishConstruction added this editor as one.
    display.removeListener (this);

    // The captions go first, last one first; they never follow the controls
    // they name.
    for (int i = controlLabels.size(); --i >= 0;)
        controlLabels.remove (i);
}

// The index goes straight to the manager with no range check here; callers pass indices from the
// parameter enums or from a slider's own stored index.
Parameter& QuellwoodLabsTemplateAudioProcessorEditor::parameterAt (int index) const noexcept
{
    return vellProcessor.getManager().getParameter (index);
}

// The count in the return type must equal the number of entries; a new skin needs both this list
// and the declared size changed.
std::array<ScalableLookAndFeel*, 18> QuellwoodLabsTemplateAudioProcessorEditor::editorLookAndFeels() noexcept
{
    return { &lookAndFeelCustom, &lookAndFeelSmallSlider, &lookAndFeelBigSlider, &lookAndFeelGreyBigSlider,
             &lookAndFeelMedButton, &lookAndFeelBigButton, &lookAndFeelMedButtonBigTypo, &lookAndFeelGrey,
             &lookAndFeelGreySmallSlider, &lookAndFeelGreyTextSlider, &lookAndFeelTextSlider,
             &lookAndFeelNakedButton, &lookAndFeelNakedButtonBig, &lookAndFeelSmallButtonSymbol,
             &lookAndFeelRegularButton, &lookAndFeelYellowButton, &lookAndFeelDirectionButton,
             &lookAndFeelTextLinkSymbolButton };
}

//==============================================================================
void QuellwoodLabsTemplateAudioProcessorEditor::bindSlider (BetterSlider& slider, const juce::String& name,
                                                            juce::LookAndFeel& laf, juce::Slider::SliderStyle style,
                                                            int index)
{
    slider.setName (name);
    slider.setLookAndFeel (&laf);
    slider.setSliderStyle (style);
    // The editor listens to every bound slider, so one slider callback serves all of them.
    slider.addListener (this);
    slider.setParameter (&parameterAt (index), index);
    // This flag and the entry in sliders are what make rebindControls rebind the slider; a slider
    // bound by other means is skipped there.
    slider.rebindOnParameterChange = true;
    sliders.add (&slider);
}

void QuellwoodLabsTemplateAudioProcessorEditor::setUpSwitch (juce::Button& button, const juce::String& text,
                                                             juce::LookAndFeel& laf, bool clickTogglesState,
                                                             juce::Component* parent)
{
    button.setButtonText (text);
    button.setLookAndFeel (&laf);
    button.setWantsKeyboardFocus (false);
    button.setClickingTogglesState (clickTogglesState);
    button.addListener (this);

    // A null parent leaves the button unparented: band buttons join the panel in
    // setUpBandControls' loop, and the bypass switch joins the editor in finishConstruction.
    if (parent != nullptr)
        parent->addAndMakeVisible (button);
}

void QuellwoodLabsTemplateAudioProcessorEditor::setUpValueList (ComboSlider& menu, const juce::String& name,
                                                                juce::LookAndFeel& laf, int index,
                                                                juce::Component& parent)
{
    menu.setName (name);
    menu.setLookAndFeel (&laf);
    menu.setWantsKeyboardFocus (false);
    menu.setMouseClickGrabsKeyboardFocus (false);
    menu.setJustificationType (juce::Justification::centred);

    const auto& p = parameterAt (index);

    // Each item's id is its value plus one, so a parameter running from 0 to 2 gives ids 1, 2 and
    // 3; a value whose text is empty is listed by its number.
    for (int v = p.getMinimumInt(); v <= p.getMaximumInt(); ++v)
    {
        const auto text = p.valueToText ((double) v);
        menu.addItem (text.isNotEmpty() ? text : juce::String (v), v + 1);
    }

    // The menu shows its first item, without a notification, until a refresh sets the parameter's
    // real value.
    menu.setSelectedItemIndex (0, juce::dontSendNotification);
    menu.addListener (this);
    parent.addAndMakeVisible (menu);
}

//==============================================================================
void QuellwoodLabsTemplateAudioProcessorEditor::setUpBandControls()
{
    const auto rotary = juce::Slider::RotaryVerticalDrag;
    const auto bar = juce::Slider::LinearBarVertical;

    auto setUpBandButton = [this] (juce::Button& button, const juce::String& text, juce::LookAndFeel& laf)
    {
        setUpSwitch (button, text, laf, true, nullptr);
    };

    auto setUpLabel = [this] (juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setInterceptsMouseClicks (false, false);
        label.setJustificationType (juce::Justification::centred);
        label.setLookAndFeel (&lookAndFeelNakedButtonBig);
    };

    // Each band's controls are configured here but joined to the panel only in the list below, so
    // every band's set exists whether or not it is shown.
    for (int b = 0; b < numBands; ++b)
    {
        const auto u = (size_t) b;
        const auto numeral = toRomanNumeral (b + 1);

        setUpBandButton (bandSelectionButton[u], numeral, lookAndFeelMedButtonBigTypo);
        setUpBandButton (bandActiveButton[u], "ON", lookAndFeelCustom);
        setUpBandButton (bandDynButton[u], "THRESHOLD", lookAndFeelRegularButton);
        setUpBandButton (bandWidebandButton[u], "WB", lookAndFeelTextLinkSymbolButton);

        // shapeButtons is indexed first by shape, then by band; the buttons get no skin here, and
        // they join the panel in the list below.
        for (auto& shape : shapeButtons)
        {
            shape[u].setWantsKeyboardFocus (false);
            shape[u].setClickingTogglesState (true);
            shape[u].addListener (this);
            // The art is exactly the button's size at every scale; the
            // painting stays clipped (a dimmed unclipped button would be
            // composed in a layer the size of the whole repainted area).
        }

        // The names given here become the captions addCaptions makes; the threshold sliders pass
        // an empty name and so get no caption.
        bindSlider (qSlider[u], "Q", lookAndFeelSmallSlider, rotary, bandParam (b, paramBandQ));
        bindSlider (freqSlider[u], "FREQ", lookAndFeelSmallSlider, rotary, bandParam (b, paramBandFrequency));

        gainSlider[u].setRingColour (juce::Colour (gainRingColour));
        gainSlider[u].markerEnabled = true;
        gainSlider[u].markerColour = juce::Colour (0xFFFFFFFF);
        gainSlider[u].markerPosition = 0.5f;
        bindSlider (gainSlider[u], "GAIN", lookAndFeelBigSlider, rotary, bandParam (b, paramBandGain));

        thresholdSlider[u].setRingColour (juce::Colour (thresholdRingColour));
        bindSlider (thresholdSlider[u], {}, lookAndFeelTextSlider, rotary, bandParam (b, paramBandThreshold));

        ratioSlider[u].markerEnabled = true;
        ratioSlider[u].markerColour = juce::Colour (0xFFFFFFFF);
        ratioSlider[u].markerPosition = ratioMarkerPosition;
        bindSlider (ratioSlider[u], "RATIO", lookAndFeelSmallSlider, rotary, bandParam (b, paramBandRatio));

        bindSlider (attackSlider[u], "ATTACK", lookAndFeelTextSlider, bar, bandParam (b, paramBandAttack));
        bindSlider (releaseSlider[u], "RELEASE", lookAndFeelTextSlider, bar, bandParam (b, paramBandRelease));

        setUpLabel (bandLabel[u], "BAND " + numeral);

        // Everything added here is a panel child before addCaptions runs, so each named slider in
        // it is captioned.
        for (juce::Component* c : { (juce::Component*) &bandLabel[u], (juce::Component*) &bandSelectionButton[u],
                                    (juce::Component*) &bandActiveButton[u], (juce::Component*) &bandDynButton[u],
                                    (juce::Component*) &bandWidebandButton[u], (juce::Component*) &qSlider[u],
                                    (juce::Component*) &freqSlider[u], (juce::Component*) &gainSlider[u],
                                    (juce::Component*) &thresholdSlider[u], (juce::Component*) &ratioSlider[u],
                                    (juce::Component*) &attackSlider[u], (juce::Component*) &releaseSlider[u],
                                    (juce::Component*) &shapeButtons[shapeLowShelf][u],
                                    (juce::Component*) &shapeButtons[shapeBell][u],
                                    (juce::Component*) &shapeButtons[shapeHighShelf][u] })
            controlPanel.addAndMakeVisible (c);
    }

    setUpLabel (wideBandLabel, "WIDE BAND");
    controlPanel.addAndMakeVisible (wideBandLabel);
    setUpLabel (groupLabel, "GROUP");
    controlPanel.addAndMakeVisible (groupLabel);

    // The wide band's switch takes the same "THRESHOLD" text and skin as the band switches.
    setUpSwitch (bandDynButtonW, "THRESHOLD", lookAndFeelRegularButton, true, &controlPanel);

    gainSliderW.setRingColour (juce::Colour (gainRingColour));
    gainSliderW.dotEnabled = true;
    gainSliderW.dotColour = juce::Colour (dotColour);
    gainSliderW.markerEnabled = true;
    gainSliderW.markerColour = juce::Colour (0xFFFFFFFF);
    gainSliderW.markerPosition = 0.5f;
    bindSlider (gainSliderW, "GAIN", lookAndFeelGreyBigSlider, rotary, paramWideGain);

    thresholdSliderW.setRingColour (juce::Colour (thresholdRingColour));
    thresholdSliderW.dotEnabled = true;
    thresholdSliderW.dotColour = juce::Colour (dotColour);
    bindSlider (thresholdSliderW, {}, lookAndFeelGrey, rotary, paramWideThreshold);

    ratioSliderW.dotEnabled = true;
    ratioSliderW.dotColour = juce::Colour (dotColour);
    ratioSliderW.markerEnabled = true;
    ratioSliderW.markerColour = juce::Colour (0xFFFFFFFF);
    ratioSliderW.markerPosition = ratioMarkerPosition;
    bindSlider (ratioSliderW, "RATIO", lookAndFeelGreySmallSlider, rotary, paramWideRatio);

    bindSlider (attackSliderW, "ATTACK", lookAndFeelGreyTextSlider, bar, paramWideAttack);
    bindSlider (releaseSliderW, "RELEASE", lookAndFeelGreyTextSlider, bar, paramWideRelease);

    // The routing graph copies the front end here and again in rebindControls, so it follows a
    // rebind like the sliders.
    routingGraph.paramFrontEnd = frontEnd;

    for (juce::Component* c : { (juce::Component*) &routingGraph, (juce::Component*) &bandDynButtonW,
                                (juce::Component*) &gainSliderW, (juce::Component*) &thresholdSliderW,
                                (juce::Component*) &ratioSliderW, (juce::Component*) &attackSliderW,
                                (juce::Component*) &releaseSliderW })
        controlPanel.addAndMakeVisible (c);
}

void QuellwoodLabsTemplateAudioProcessorEditor::setUpFilterAndOutputControls()
{
    // Unlike band sliders, these are added to the panel as soon as they are bound.
    auto addSlider = [this] (BetterSlider& slider, const juce::String& name, juce::LookAndFeel& laf,
                             juce::Slider::SliderStyle style, int index)
    {
        bindSlider (slider, name, laf, style, index);
        controlPanel.addAndMakeVisible (slider);
    };

    // Both pass-filter switches toggle on click, and their frequency sliders and slope menus are
    // bound to the matching parameters below.
    setUpSwitch (hpActiveButton, "HP", lookAndFeelRegularButton, true, &controlPanel);
    setUpSwitch (lpActiveButton, "LP", lookAndFeelRegularButton, true, &controlPanel);
    addSlider (hpFreqSlider, "FREQ", lookAndFeelTextSlider, juce::Slider::LinearBarVertical, paramHpFrequency);
    addSlider (lpFreqSlider, "FREQ", lookAndFeelTextSlider, juce::Slider::LinearBarVertical, paramLpFrequency);
    setUpValueList (hpSlopeSlider, "SLOPE", lookAndFeelCustom, paramHpType, controlPanel);
    setUpValueList (lpSlopeSlider, "SLOPE", lookAndFeelCustom, paramLpType, controlPanel);

    setUpSwitch (eqGainButton, "EQ GAIN", lookAndFeelRegularButton, true, &controlPanel);
    setUpSwitch (soloButton, "BAND\nSOLO", lookAndFeelBigButton, true, &controlPanel);
    // This is the only panel switch whose click does not toggle its state.
    setUpSwitch (orderByFreqButton, "ORDER\nBY\nFREQ", lookAndFeelBigButton, false, &controlPanel);
    setUpSwitch (bypassButton, "BYPASS", lookAndFeelMedButton, true, nullptr); // joins the editor last
    setUpSwitch (deltaButton, "GR DELTA", lookAndFeelYellowButton, true, &controlPanel);

    addSlider (dryMixSlider, "DRY MIX", lookAndFeelSmallSlider, juce::Slider::RotaryVerticalDrag, paramDryMix);

    outGainSlider.setRingColour (juce::Colour (thresholdRingColour));
    outGainSlider.markerEnabled = true;
    outGainSlider.markerPosition = 0.502f;
    outGainSlider.markerColour = juce::Colour (0xFFFFFFFF);
    addSlider (outGainSlider, "OUT GAIN", lookAndFeelSmallSlider, juce::Slider::RotaryVerticalDrag, paramOutputGain);

    // The options beside the toolbar, in the toolbar's skin.
    qualityCombo.setButtonText ("Quality");
    // The quality and display options sit on the editor itself, not the control panel, so
    // addCaptions never labels them.
    qualityCombo.setLookAndFeel (&toolbarLookAndFeel);
    qualityCombo.setRepaintsOnMouseActivity (true);
    qualityCombo.setClickingTogglesState (false);
    qualityCombo.addListener (this);
    addAndMakeVisible (qualityCombo);

    setUpValueList (channelsCombo, {}, toolbarLookAndFeel, paramChannels, *this);

    displayModeCombo.setButtonText ("Display");
    displayModeCombo.setLookAndFeel (&toolbarLookAndFeel);
    displayModeCombo.setRepaintsOnMouseActivity (true);
    displayModeCombo.setClickingTogglesState (true);
    displayModeCombo.addListener (this);
    addAndMakeVisible (displayModeCombo);
    lastAnalyzerMode = 1;

    setUpValueList (sidechainModeCombo, {}, toolbarLookAndFeel, paramSideChainMode, *this);
}

void QuellwoodLabsTemplateAudioProcessorEditor::addCaptions()
{
    // These five knobs take the big caption skin and a vertical offset; every other named control
    // gets the small skin and no offset.
    const std::array<const juce::Component*, 5> bigKnobs { &gainSlider[0], &gainSlider[1], &gainSlider[2],
                                                           &gainSlider[3], &gainSliderW };
    // The offset is rounded to the nearest pixel once, from uiScale at construction: at a scale of
    // 1, floor(-5 + 0.5) gives -5; at 1.25, floor(-6.25 + 0.5) gives -6.
    const int bigKnobOffset = (int) std::floor (-5.0f * uiScale + 0.5f);

    // The captions join the panel as they are made: the count is read again
    // on every step, and their own empty names end the walk.
    for (int i = 0; i < controlPanel.getNumChildComponents(); ++i)
    {
        // A null child or a child with no name gets no caption.
        auto* child = controlPanel.getChildComponent (i);

        if (child == nullptr || child->getName().isEmpty())
            continue;

        auto* caption = new ControlLabel();
        caption->setText (child->getName(), juce::dontSendNotification);
        // The caption keeps a pointer to its control, which updateBandControlVisibility reads to
        // copy the control's visibility and alpha.
        caption->captionedControl = child;
        caption->setInterceptsMouseClicks (false, false);
        caption->setJustificationType (juce::Justification::centredTop);

        const bool big = std::find (bigKnobs.begin(), bigKnobs.end(), child) != bigKnobs.end();
        caption->setLookAndFeel (big ? static_cast<juce::LookAndFeel*> (&lookAndFeelNakedButtonBig)
                                     : static_cast<juce::LookAndFeel*> (&lookAndFeelNakedButton));
        caption->captionOffsetY = big ? bigKnobOffset : 0;
        caption->setColour (juce::Label::textColourId, juce::Colours::white.withMultipliedBrightness (0.95f));

        controlPanel.addAndMakeVisible (caption);
        // controlLabels owns the captions, and the destructor removes them, last one first.
        controlLabels.add (caption);
    }
}

void QuellwoodLabsTemplateAudioProcessorEditor::finishConstruction()
{
    // The display joins the panel after addCaptions has run, so it gets no caption even if it has
    // a name; the same holds for the analyser buttons below.
    display.addListener (this);
    controlPanel.addAndMakeVisible (display);
    displayHasArea = false;

    // The analyser buttons' off-text colour is derived from one blue, with its saturation set to
    // 0.6 and its brightness multiplied by 0.6.
    const auto offColour = juce::Colour (0xFF0084F2).withSaturation (0.6f).withMultipliedBrightness (0.6f);

    for (auto [button, text] : { std::pair<juce::ToggleButton*, const char*> { &analyzerIn, "IN" },
                                 { &analyzerOut, "OUT" }, { &analyzerSC, "SC" }, { &analyzerOff, "OFF" } })
    {
        button->setButtonText (text);
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xFFBBEEFF));
        button->setColour (juce::TextButton::textColourOffId, offColour);
        button->addListener (this);
        button->setLookAndFeel (&lookAndFeelNakedButton);
        button->setClickingTogglesState (true);
        controlPanel.addAndMakeVisible (button);
    }

    // The panel itself takes no clicks, but its children still do.
    controlPanel.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (controlPanel);

    darknessLayer.addListener (this);
    // The shade is a child of the editor above the control panel; it starts hidden.
    addChildComponent (darknessLayer);
    darknessLayer.setVisible (false);

    // The bypass switch is added after the shade, so it lies in front of it and stays clickable
    // while the shade is shown.
    addAndMakeVisible (bypassButton);

    // The base size must be set before setUiScale, which lays the editor out from it.
    baseWidth = baseEditorWidth;
    baseHeight = baseEditorHeight;
    setUiScale (uiScale);
    // After the call the reference band's set is shown, or no band set at all when no band is
    // selected.
    updateBandControlVisibility (0, false);

    // The first refresh draws the curves without waiting for an edit.
    vellProcessor.sendCommand (2, {});
    vellProcessor.sendCommand (4, {});

    // The refresh runs after every control exists, so the parameters marked changed in the
    // constructor reach all of them.
    refreshFromProcessor();
}

//==============================================================================
void QuellwoodLabsTemplateAudioProcessorEditor::buildAnalyzerFrequencyGrid()
{
    juce::Array<juce::var> grid;
    // Storage for every curve point is reserved before the frequencies are copied.
    grid.ensureStorageAllocated (DisplayFeed::curvePoints);

    for (const double f : feed.getCurveFrequencies())
        grid.add (f);

    // The whole grid goes out in one command before the request below asks for the display
    // frequencies.
    vellProcessor.sendCommand (5, grid);

    // The display points come only from a complete answer; otherwise the
    // analyser layer stays hidden and the refresh asks again.
    if (vellProcessor.requestData (7))
        feed.takeDisplayFrequencies (vellProcessor.getValue (7));
}

// After the grid and the two commands are sent again, each slider is bound once more to the
// parameter at its own index; this matters when the manager holds new parameter objects.
void QuellwoodLabsTemplateAudioProcessorEditor::rebindControls()
{
    buildAnalyzerFrequencyGrid();
    vellProcessor.sendCommand (2, {});
    vellProcessor.sendCommand (4, {});

    // A null entry, a slider with the flag cleared or a slider with no bound parameter is left as
    // it is.
    for (auto* slider : sliders)
        if (slider != nullptr && slider->rebindOnParameterChange && slider->getBoundParameter() != nullptr)
            slider->setParameter (&parameterAt (slider->getParameterIndex()), slider->getParameterIndex());

    routingGraph.paramFrontEnd = frontEnd;
}

//==============================================================================
int QuellwoodLabsTemplateAudioProcessorEditor::referenceBand() const
{
    // A selected band with its dynamics on wins at once; otherwise the first selected band is
    // used, and -1 means none. Example: bands 0 and 2 selected and only band 2 dynamic gives 2;
    // none selected gives -1.
    int firstSelected = -1;

    for (int b = 0; b < numBands; ++b)
    {
        if (! parameterAt (bandParam (b, paramBandSelected)).getBool())
            continue;

        if (parameterAt (bandParam (b, paramBandDynMode)).getBool())
            return b;

        if (firstSelected < 0)
            firstSelected = b;
    }

    return firstSelected;
}

void QuellwoodLabsTemplateAudioProcessorEditor::updateBandControlVisibility (int newViewMode, bool force)
{
    // One group may follow another (a band added to the selection or taken
    // from it) without leaving the group view: the set on view must then
    // still be the reference band's.
    const int r = newViewMode <= 4 ? referenceBand() : -1;

    // Nothing is touched when both the mode and the reference band are unchanged, unless force is
    // set.
    if (newViewMode == viewMode && r == shownReferenceBand && ! force)
        return;

    viewMode = newViewMode;
    shownReferenceBand = r;

    auto bandSet = [this] (size_t u) -> std::array<juce::Component*, 13>
    {
        return { &bandDynButton[u], &bandWidebandButton[u], &qSlider[u], &freqSlider[u], &gainSlider[u],
                 &thresholdSlider[u], &ratioSlider[u], &attackSlider[u], &releaseSlider[u],
                 &shapeButtons[shapeLowShelf][u], &shapeButtons[shapeBell][u], &shapeButtons[shapeHighShelf][u],
                 &bandLabel[u] };
    };

    // Modes above 4 show only the wide band and the routing graph; modes up to 4 show the
    // reference band's set.
    if (viewMode > 4)
    {
        for (size_t u = 0; u < numBands; ++u)
            for (auto* c : bandSet (u))
                c->setVisible (false);

        routingGraph.setVisible (true);
        wideBandLabel.setVisible (true);
        groupLabel.setVisible (false);

        for (juce::Component* c : { (juce::Component*) &gainSliderW, (juce::Component*) &thresholdSliderW,
                                    (juce::Component*) &ratioSliderW, (juce::Component*) &attackSliderW,
                                    (juce::Component*) &releaseSliderW, (juce::Component*) &bandDynButtonW })
            c->setVisible (true);
    }
    else
    {
        // The host may change the selection between the caller's count and
        // here: without a reference band no band set is shown.
        const bool wideOn = r >= 0 && bandWidebandButton[(size_t) r].getToggleState();

        for (int b = 0; b < numBands; ++b)
        {
            const auto u = (size_t) b;
            const bool shown = b == r;

            for (auto* c : bandSet (u))
                c->setVisible (shown);

            // With the reference band's WB switch on, its ratio, attack and release are hidden and
            // the wide band's are shown in their place below.
            ratioSlider[u].setVisible (shown && ! wideOn);
            attackSlider[u].setVisible (shown && ! wideOn);
            releaseSlider[u].setVisible (shown && ! wideOn);
            // Mode 4 is the group view: the group label replaces the band's own label.
            bandLabel[u].setVisible (shown && viewMode != 4);
        }

        // The group is edited through its reference band's own knobs, the
        // threshold among them, whether or not its dynamics are on: the wide
        // band's threshold lies at the same place and would be drawn over it.
        routingGraph.setVisible (false);
        bandDynButtonW.setVisible (false);
        gainSliderW.setVisible (false);
        wideBandLabel.setVisible (false);
        thresholdSliderW.setVisible (false);
        groupLabel.setVisible (viewMode == 4);
        ratioSliderW.setVisible (wideOn);
        attackSliderW.setVisible (wideOn);
        releaseSliderW.setVisible (wideOn);
    }

    // Each caption takes its control's alpha and visibility after every change above, so a hidden
    // control never shows a caption.
    for (auto* caption : controlLabels)
    {
        if (auto* control = caption->captionedControl)
        {
            if (caption->getAlpha() != control->getAlpha())
                caption->setAlpha (control->getAlpha());

            if (caption->isVisible() != control->isVisible())
                caption->setVisible (control->isVisible());
        }
    }
}

//==============================================================================
juce::AudioProcessorEditor* QuellwoodLabsTemplateAudioProcessor::createEditor()
{
    // The flag is set only after the editor has been built; the destructor clears it.
    auto* editor = new QuellwoodLabsTemplateAudioProcessorEditor (*this);
    editorOpen.store (true);
    return editor;
}
