#pragma once

#include "editor/Background.h"
#include "editor/DarknessLayer.h"
#include "editor/RoutingGraph.h"
#include "editor/ScalableComp.h"
#include "editor/display/DisplayFeed.h"
#include "editor/display/VellDisplay.h"
#include "framework/editor/widgets/BetterSlider.h"
#include "framework/editor/widgets/ComboSlider.h"
#include "framework/editor/base/QuellwoodLabsEditor.h"
#include "lookandfeel/LookAndFeelCustom.h"

#include <array>

class QuellwoodLabsTemplateAudioProcessor;

/** The product's window: the equaliser display over the controls of the
    selected band (or of a group of bands, or of the wide band with its
    routing picture), the filter and output controls, four option controls
    beside the toolbar and the analyser source buttons.

    Every parameter-bound slider is bound to its parameter by index and
    registered with the base's slider list; buttons and menus write their
    parameters through the listener operations. The periodic refresh mirrors
    the processor's parameters and data into the controls and the display.

    Members are declared in the order they are built: the look-and-feels
    first (so they outlive every control that draws with them), the display
    last (it goes first). Message thread only. */
class QuellwoodLabsTemplateAudioProcessorEditor : public QuellwoodLabsEditor,
                                                  public VellDisplay::Listener
{
public:
    static constexpr int numBands = 4;
    static constexpr int baseEditorWidth = 830, baseEditorHeight = 570;

    /** services: where the window reaches the system; null takes the defaults. */
    explicit QuellwoodLabsTemplateAudioProcessorEditor (QuellwoodLabsTemplateAudioProcessor& processor,
                                                        std::unique_ptr<EditorServices> services = nullptr);
    ~QuellwoodLabsTemplateAudioProcessorEditor() override;

    //==============================================================================
    // juce::Component
    void paint (juce::Graphics&) override;
    void resized() override;

    /** A click on the strip of band buttons (not on a button) deselects every
        band and filter; a drag from the bottom-right corner resizes the window. */
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    //==============================================================================
    // The base's operations.
    void refreshFromProcessor() override;
    void setUiScale (float newScale) override;
    void applyScaleToChildren() override;
    bool isProductEditor() const override { return true; }
    void rebindControls() override;
    void updateControlDimming() override;
    void registerHelpRegions (DynamicHelpOverlay* overlay) override;

    /** The wheel over the band strip walks the selection through the active
        bands; Shift+Ctrl held switches band solo on while held. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;

    /** The Quality menu's answer; does nothing for a dismissed menu or a
        window that has gone. */
    static void qualityMenuCallback (int result, juce::Component* editor);

    /** One quality for every live instance of the process, windows open or not. */
    static void setQualityOfAllInstances (int quality);

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    //==============================================================================
    // VellDisplay::Listener
    void bandsChanged (VellDisplay*) override;
    void displayMouseDown (VellDisplay*) override {}
    void displayMouseUp (VellDisplay*) override {}
    void bandUndoPointRequested (int handleIndex) override;
    void displayPopupMenuRequested (VellDisplay*, const juce::MouseEvent&) override;
    void eqRangeChanged (VellDisplay*, int rangeIndex) override;
    void fftRangeChanged (VellDisplay*, int floorIndex) override;

    //==============================================================================
    /** Shows the control set of a view mode (0-3 one band, 4 a group of
        bands, 5 none selected: the wide band) and hides the others; does
        nothing when the mode is the one shown, unless forced. */
    void updateBandControlVisibility (int newViewMode, bool force);

    /** The 512 analyser frequencies to the processor (command 5), then the
        display's 400 point frequencies (data 7) and their nearest bins. An
        answer that is missing or not exactly 400 numbers changes nothing:
        the analyser layer stays hidden and the refresh asks again. */
    void buildAnalyzerFrequencyGrid();
    bool hasDisplayFrequencies() const noexcept { return feed.hasDisplayFrequencies(); }

    /** Band solo on or off: command 7 to the processor. */
    void setBandSolo (bool on, bool force);

    /** Clamps a requested size to the limits of the scale, stores it with the
        plug-in's state when both values were given, and applies it; the
        compact size while the display is hidden. */
    void setEditorSize (int width, int height);

    /** The size limits of the interface scale in force. */
    struct SizeLimits
    {
        int minWidth, fullHeight, minHeight, compactHeight;
    };
    static SizeLimits sizeLimitsFor (float scale);

    /** floor(c × scale + 0.5): a base length at the interface scale. */
    int scaled (float c) const noexcept;

    int getViewMode() const noexcept { return viewMode; }
    juce::Component& getControlPanel() noexcept { return controlPanel; }
    const juce::OwnedArray<ControlLabel>& getControlLabels() const noexcept { return controlLabels; }
    VellDisplay& getDisplay() noexcept { return display; }

private:
    friend class EditorTestAccess;

    QuellwoodLabsTemplateAudioProcessor& vellProcessor;

    //==============================================================================
    // Look-and-feels (one of each; LookAndFeelGrey gets the grey colour table).
    LookAndFeelCustom lookAndFeelCustom;
    LookAndFeelSmallSlider lookAndFeelSmallSlider;
    LookAndFeelBigSlider lookAndFeelBigSlider;
    LookAndFeelGreyBigSlider lookAndFeelGreyBigSlider;
    LookAndFeelMedButton lookAndFeelMedButton;
    LookAndFeelBigButton lookAndFeelBigButton;
    LookAndFeelMedButtonBigTypo lookAndFeelMedButtonBigTypo;
    LookAndFeelGrey lookAndFeelGrey;
    LookAndFeelGreySmallSlider lookAndFeelGreySmallSlider;
    LookAndFeelGreyTextSlider lookAndFeelGreyTextSlider;
    LookAndFeelTextSlider lookAndFeelTextSlider;
    LookAndFeelNakedButton lookAndFeelNakedButton;
    LookAndFeelNakedButtonBig lookAndFeelNakedButtonBig;
    LookAndFeelSmallButtonSymbol lookAndFeelSmallButtonSymbol;
    LookAndFeelRegularButton lookAndFeelRegularButton;
    LookAndFeelYellowButton lookAndFeelYellowButton;
    LookAndFeelDirectionButton lookAndFeelDirectionButton;
    LookAndFeelTextLinkSymbolButton lookAndFeelTextLinkSymbolButton;

    /** All eighteen, in declaration order (scale changes walk it). */
    std::array<ScalableLookAndFeel*, 18> editorLookAndFeels() noexcept;

    //==============================================================================
    // View state.
    int viewMode = 0;
    int shownReferenceBand = -1; // whose set the band and group views show
    bool hostBypassed = false; // data id 2 as the refresh last saw it

    //==============================================================================
    // Components, in the order of construction.
    juce::Component controlPanel;
    juce::OwnedArray<ControlLabel> controlLabels; // captions; deleted before the panel
    DarknessLayer darknessLayer;
    Background background;

    template <typename T>
    using PerBand = std::array<T, numBands>;

    PerBand<BetterSlider> qSlider, freqSlider;
    PerBand<RotaryVUSlider> gainSlider, thresholdSlider;
    PerBand<BetterSlider> ratioSlider, attackSlider, releaseSlider;
    PerBand<juce::ToggleButton> bandSelectionButton, bandActiveButton, bandDynButton, bandWidebandButton;
    enum ShapeButton { shapeLowShelf = 0, shapeBell = 1, shapeHighShelf = 2, numShapeButtons = 3 };
    std::array<PerBand<juce::ImageButton>, numShapeButtons> shapeButtons;
    PerBand<juce::Label> bandLabel;

    bool bandsInFrequencyOrder = true;
    bool bandSoloOn = false;
    bool bandSoloHeldByKeys = false;
    PerBand<int> bandDynMode {};
    /** Normalised values of the dragged field of every band at a drag's start. */
    PerBand<float> groupDragStartValues {};
    juce::Slider* groupDragSlider = nullptr;

    juce::Label groupLabel, wideBandLabel;
    RotaryVUSlider gainSliderW, thresholdSliderW;
    BetterSlider ratioSliderW, attackSliderW, releaseSliderW;
    juce::ToggleButton bandDynButtonW;

    BetterSlider hpFreqSlider, lpFreqSlider;
    juce::ToggleButton hpActiveButton, lpActiveButton;
    ComboSlider hpSlopeSlider, lpSlopeSlider;

    BetterSlider dryMixSlider;
    RotaryVUSlider outGainSlider;
    juce::ToggleButton deltaButton, bypassButton, soloButton, orderByFreqButton, eqGainButton;
    juce::TextButton qualityCombo;
    ComboSlider channelsCombo;
    juce::ToggleButton displayModeCombo;
    juce::ToggleButton analyzerOff, analyzerIn, analyzerOut, analyzerSC;
    ComboSlider sidechainModeCombo;
    RoutingGraph routingGraph;
    VellDisplay display;

    //==============================================================================
    // Data from the processor, after the display.
    DisplayFeed feed { display };
    bool anyDynamicsActive = false;
    int processorAnalyzerMode = 3;
    bool analyzerOnInput = false;
    std::array<double, DisplayFeed::meterCount> detectorLevels {}, gainChanges {};
    double autoGainDb = 0.0;
    int lastAnalyzerMode = 1;
    bool displayHasArea = false;

    // The resize corner's drag.
    juce::Point<int> lastMousePosition;
    bool resizeDragActive = false;

    //==============================================================================
    // Construction stages.
    Parameter& parameterAt (int index) const noexcept;
    void setUpBandControls();
    void setUpFilterAndOutputControls();
    void addCaptions();
    void finishConstruction();

    void bindSlider (BetterSlider& slider, const juce::String& name, juce::LookAndFeel& laf,
                     juce::Slider::SliderStyle style, int index);
    void setUpSwitch (juce::Button& button, const juce::String& text, juce::LookAndFeel& laf,
                      bool clickTogglesState, juce::Component* parent);
    void setUpValueList (ComboSlider& menu, const juce::String& name, juce::LookAndFeel& laf, int index,
                         juce::Component& parent);

    //==============================================================================
    // Layout.
    void placeCaption (ControlLabel& caption);
    void applyShapeButtonImages();
    void placeTextBox (juce::Slider& slider, bool below, int width, int height);
    void setKnobArea (BetterSlider& slider, juce::Rectangle<float> area);

    //==============================================================================
    // Refresh steps.
    void refreshProcessorData();
    void refreshBands (bool& anyChange, bool& handlesChanged, bool& dynChanged);
    void refreshFiltersAndGlobals (bool& anyChange, bool& handlesChanged);
    void refreshDisplay (bool anyChange, bool handlesChanged);
    void requestNextData();
    void mirrorSlider (BetterSlider& slider, int index);
    bool displayShown() const noexcept;
    int referenceBand() const;
    void storeEditorSizeFromState();
    /** The size kept with the plug-in's state (0 for a missing value). */
    void readStoredSize (int& width, int& height) const;
    /** Shows the kept size within the limits of the scale in force, without
        keeping the fitted size in its place. */
    void applyStoredSize();
    /** setEditorSize, keeping the result with the state only when asked. */
    void fitEditorSize (int width, int height, bool keep);

    template <typename T>
    void storeBandValue (FlaggedValue<T>& field, T value);

    /** A band knob's change goes to every selected band (the group view). */
    void applyBandSliderChange (juce::Slider* slider);
    int bandFieldOf (const juce::Slider* slider, int& band) const;
    void writeParameter (int index, float normalised);
    void writeParameterPlain (int index, double plain);
    void showQualityMenu();

    // Buttons.
    void bandSelectionClicked (int band, bool shiftOnly);
    void bandActiveClicked (int band);
    void resetGains();
    void orderBandsByFrequency();

    // Solo keys, also polled on every tick.
    void pollModifierKeys();
    void handleSoloKeys (const juce::ModifierKeys& mods);
    int lastPolledSoloKeys = 0;

    // Dimming.
    void applyBandDimming (int band, bool full, bool withLabel);
    void applyBandDynamicsDimming (int band);
    void followControlsWithCaptions();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuellwoodLabsTemplateAudioProcessorEditor)
};
