/*
 * Builds the editor: toolbar buttons, preset list, a covering curtain and the skins. It then
 * enters itself in the registry and starts a refresh thread that carries that registration number.
 * Shutdown runs once, through shutDownEditor: it stops the thread, leaves the registry and tears
 * down the OpenGL context, dialog, help layer and banner, and then the destructor detaches the
 * skins. The interface scale goes from the stored setting through chooseUiScale, the skins and the
 * window size, and is written back. At most one banner is held at a time, and failures to open an
 * address are reported on one.
 */
#include "framework/editor/base/QuellwoodLabsEditor.h"

#include "framework/editor/overlays/AbstractOverlay.h"
#include "framework/editor/widgets/BetterSlider.h"
#include "framework/editor/overlays/DynamicHelpOverlay.h"
#include "framework/editor/base/EditorRegistry.h"
#include "framework/editor/overlays/InfoBanner.h"
#include "framework/editor/desktop/OpenGLSupport.h"
#include "framework/editor/widgets/PresetComboBox.h"
#include "framework/editor/network/UpdateCheck.h"
#include "framework/editor/overlays/ZMKDialog.h"
#include "framework/processor/settings/GlobalSettings.h"

#include <cmath>

namespace
{
// Icon-font code points of the toolbar buttons.
constexpr juce::juce_wchar glyphUndo = 0xf060;
constexpr juce::juce_wchar glyphRedo = 0xf061;
constexpr juce::juce_wchar glyphHelp = 0xf128;
constexpr juce::juce_wchar glyphSettings = 0xf013;
constexpr juce::juce_wchar glyphPresetPrevious = 0xf0d8;
constexpr juce::juce_wchar glyphPresetNext = 0xf0d7;

// The banner that tells the user an address or file could not be opened.
constexpr juce::uint32 failureBannerColour = 0xffff9c8a;
constexpr int failureBannerMs = 6000;

juce::String glyphText (juce::juce_wchar c)
{
    return juce::String::charToString (c);
}

// Rounds half up. At scale 1.25, 24 gives 30.0 and so 30, and 22 gives 27.5, which becomes 28.
int scaled (float value, float s)
{
    return (int) std::floor (value * s + 0.5f);
}
} // namespace

//==============================================================================
float QuellwoodLabsEditor::parseStoredScale (const juce::String& text, float cap)
{
    // Commas become points, so "1,25" reads as 1.25. Text that is not a number reads as 0 and
    // falls to 1.0.
    const auto f = text.replaceCharacter (',', '.').trim().getFloatValue();

    if (! (f >= 1.0f)) // also NaN
        return 1.0f;

    // Only clamped: "1.4" stays 1.4 here, though setUiScale would later map it to 1.0, and "3"
    // becomes the cap.
    return juce::jmin (f, cap);
}

QuellwoodLabsEditor::QuellwoodLabsEditor (QuellwoodLabsAudioProcessor& p, std::unique_ptr<EditorServices> s)
    : juce::AudioProcessorEditor (p),
      labsProcessor (p),
      services (s != nullptr ? std::move (s) : EditorServices::createDefault())
{
    JUCE_ASSERT_MESSAGE_THREAD

    frontEnd = &p.getFrontEnd();
    presetComboBox = std::make_unique<PresetComboBox>();

    // Drawing mode: OpenGL only when the machine-wide setting asks for it.
    attachOpenGL (juce::roundToInt (p.getGlobalParamList().getParameter (2).getPlainValue()) == 1);

    // Version bookkeeping. An empty stored last-check version counts as this
    // version, so no empty version text is ever shown.
    auto& settings = GlobalSettings::getShared();
    const juce::String ownVersion (QuellwoodLabsAudioProcessor::productVersion);
    latestVersion = ownVersion;
    updateAvailable = false;

    juce::String lastChecked, current;
    settings.getValue ("last_update_check", "version", lastChecked);
    settings.getValue ("current_version", "version", current);

    // When the stored version belongs to a different build, both entries are rewritten to this
    // one, so that build's last-checked version is not carried over.
    if (current != ownVersion)
    {
        settings.setValue ("current_version", "version", ownVersion);
        settings.setValue ("last_update_check", "version", ownVersion);
        lastChecked = ownVersion;
    }

    // The stored text may come from a damaged file or an imported package:
    // only a well-formed version replaces this one.
    if (lastChecked != latestVersion && UpdateCheck::isAcceptableVersion (lastChecked))
        latestVersion = lastChecked;

    mouseSettingsDirty = true;
    setOpaque (true);
    baseWidth = 400;
    baseHeight = 300;
    asyncUrl.addListener (this);
    dimmingDirty = true;
    toolbarHeight = scaled (28.0f, uiScale);

    // The stored interface scale.
    juce::String storedScale;

    // A missing or blank entry is written as "1.0", and the scale keeps its initial value.
    if (! settings.getValue ("ui_scale", "scale", storedScale) || storedScale.trim().isEmpty())
        settings.setValue ("ui_scale", "scale", "1.0");
    else
        uiScale = parseStoredScale (storedScale, 1.5f);

    // The overlay skin is the process's default while this editor is the
    // newest; the tooltip window and the editor itself use the toolbar skin.
    juce::LookAndFeel::setDefaultLookAndFeel (&overlayLookAndFeel);
    tooltipWindow.setLookAndFeel (&toolbarLookAndFeel);
    tooltipWindow.setOpaque (false);
    setLookAndFeel (&toolbarLookAndFeel);

    // The toolbar.
    const auto setUpButton = [this] (juce::Button& b, juce::LookAndFeel& laf, const juce::String& text,
                                     const juce::String& tip)
    {
        b.setLookAndFeel (&laf);
        b.setButtonText (text);
        b.setTooltip (tip);
        b.addListener (this);
        addAndMakeVisible (b);
    };

    setUpButton (undoButton, toolbarSymbolLookAndFeel, glyphText (glyphUndo), {});
    setUpButton (redoButton, toolbarSymbolLookAndFeel, glyphText (glyphRedo), {});
    setUpButton (helpButton, toolbarSymbolLookAndFeel, glyphText (glyphHelp), {});
    helpButton.setRepaintsOnMouseActivity (true);
    helpButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffa500));
    setUpButton (settingsButton, toolbarSymbolLookAndFeel, glyphText (glyphSettings), {});
    setUpButton (stateAButton, toolbarABLookAndFeel, {}, "State A");
    setUpButton (stateBButton, toolbarBALookAndFeel, {}, "State B");
    setUpButton (copyAToBButton, toolbarLookAndFeel, "A > B", "Copy A to B");
    setUpButton (copyBToAButton, toolbarLookAndFeel, "A < B", "Copy B to A");

    // The preset list.
    {
        auto& list = *presetComboBox;
        list.setLookAndFeel (&toolbarLookAndFeel);
        list.setEditableText (false);
        list.setJustificationType (juce::Justification::centredLeft);

        auto& manager = p.getManager();

        // Ids are index + 1 because a ComboBox id of 0 means no selection; comboBoxChanged
        // subtracts the 1 again.
        for (int i = 0; i < manager.numFactoryPresets && i < manager.getNumPresets(); ++i)
            list.addItem (frontEnd->getPresetName (i), i + 1);

        int numUser = 0;
        {
            // The count is read under the settings' reload lock. It only decides whether the user
            // section appears; the loops use getNumPresets.
            const juce::ScopedLock sl (settings.reloadLock);
            numUser = manager.numUserPresets;
        }

        if (numUser > 0)
        {
            if (list.getNumItems() > 0)
                list.addSeparator();

            for (int i = manager.numFactoryPresets; i < manager.getNumPresets(); ++i)
                list.addItem (frontEnd->getPresetName (i), i + 1);

            for (int i = manager.numFactoryPresets; i < manager.getNumPresets(); ++i)
                list.setItemEnabled (i + 1, manager.workingPresets[(size_t) i].hasContent);
        }

        list.addListener (this);
        // Sent without notification, so building the list does not select the preset again through
        // comboBoxChanged.
        list.setSelectedId (manager.currentPreset + 1, juce::dontSendNotification);
        addAndMakeVisible (list);
    }

    setUpButton (presetPrevButton, toolbarSymbolLookAndFeel, glyphText (glyphPresetPrevious), {});
    setUpButton (presetNextButton, toolbarSymbolLookAndFeel, glyphText (glyphPresetNext), {});

    // The curtain covers everything until the first refreshes have run.
    curtain.setAlwaysOnTop (true);
    addAndMakeVisible (curtain);

    toolbarLeftInset = toolbarRightInset = 0;
    addKeyListener (this);

    // The first refresh brings every control up to date.
    auto& manager = p.getManager();

    // Marking every parameter as changed for the editor makes the first refresh update each
    // control.
    for (int i = 0; i < manager.capacity; ++i)
        manager.getParameter (i).markChanged (ParameterChangeMask::editor);

    tickCount = bannerPhase = 0;
    busyCount.store (0);

    // Registered before the thread starts, so its first tick finds this number in the registry.
    registryId = EditorRegistry::add (this);
    juce::Component::unfocusAllComponents();

    timerThread.editor = this;
    timerThread.editorId = registryId;
    timerThread.interval = 50;
    timerThread.startThread();
}

QuellwoodLabsEditor::~QuellwoodLabsEditor()
{
    // This stops the refresh thread before any member is destroyed, and it returns at once if it
    // already ran.
    shutDownEditor();

    removeKeyListener (this);

    // Skins are detached before the look-and-feel members they point at are destroyed.
    for (auto* b : { &undoButton, &redoButton, &copyAToBButton, &copyBToAButton, &helpButton, &settingsButton,
                     &stateAButton, &stateBButton, &presetPrevButton, &presetNextButton })
        b->setLookAndFeel (nullptr);

    presetComboBox->setLookAndFeel (nullptr);
    tooltipWindow.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void QuellwoodLabsEditor::shutDownEditor()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (shutDown)
        return;

    // Set first, so a refresh still running on the message thread skips its remaining steps.
    shutDown = true;

    // No refresh after this: the thread posts no more ticks and a tick still
    // queued finds the editor gone from the registry.
    stopRefresh();

    // Menus anchored to this editor close with it; the process-wide sweep
    // is kept for the last editor, so no other window's menu is closed.
    if (EditorRegistry::size() == 0)
        juce::PopupMenu::dismissAllActiveMenus();

    attachOpenGL (false);

    dialog.reset();
    openOverlay = nullptr;

    if (helpOverlay != nullptr)
    {
        removeChildComponent (helpOverlay.get());
        helpOverlay.reset();
    }

    if (! tooltipWindow.isEnabled())
        tooltipWindow.setEnabled (true);

    removeBanner();

    asyncUrl.cancel();
    asyncUrl.removeListener (this);

    // Runs after this editor has left the registry, so it cannot be chosen as the new default.
    reassertDefaultLookAndFeel();
}

void QuellwoodLabsEditor::stopRefresh()
{
    // The thread looks at its exit flag at least every 10 ms and is woken
    // from its interval wait; it is never killed.
    timerThread.signalThreadShouldExit();
    // Waking the thread ends its interval wait early, and -1 waits for it to exit with no time
    // limit.
    timerThread.notify();
    timerThread.waitForThreadToExit (-1);

    if (busyCount.load() > 0)
    {
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            // Only possible when the editor is being destroyed from inside
            // its own refresh: waiting would never end. The refresh sees the
            // shutdown flag and skips its remaining steps, and the message
            // does not touch an editor that left the registry.
        }
        else
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();

            // Off the message thread, the wait polls every 10 ms and gives up after
            // busyWaitBoundMs, so shutdown cannot hang here.
            while (busyCount.load() > 0 && juce::Time::getMillisecondCounterHiRes() - start < busyWaitBoundMs)
                juce::Thread::sleep (10);
        }
    }

    // Removal comes last, so a tick queued during the wait fails the registry check.
    EditorRegistry::remove (this);
}

void QuellwoodLabsEditor::attachOpenGL (bool attach)
{
    // Any attached context is detached first, so two calls with true reattach instead of attaching
    // twice.
    if (openGLAttached)
    {
        openGLContext.detach();
        openGLContext.setRenderer (nullptr);
        openGLAttached = false;
    }

    // Where no context can be made the window stays on the software
    // renderer instead of going blank (or taking the host down).
    if (attach && isOpenGLAvailable())
    {
        openGLContext.setRenderer (this);
        openGLContext.attachTo (*this);
        openGLAttached = true;
        openGLAttachTimeMs = services->clock().monotonicMs();
    }
}

void QuellwoodLabsEditor::reassertDefaultLookAndFeel()
{
    auto& current = juce::LookAndFeel::getDefaultLookAndFeel();

    // Acts only when this editor's skin is the default; a newer editor's default is left alone.
    if (&current != &overlayLookAndFeel)
        return;

    // Another open editor's skin becomes the default again, so its windows,
    // tooltips and menus keep their look; with none left, JUCE's own.
    const auto editors = EditorRegistry::getEditors();

    if (! editors.empty())
        juce::LookAndFeel::setDefaultLookAndFeel (&editors.back()->overlayLookAndFeel);
    else
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
void QuellwoodLabsEditor::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.fillRect (0, 0, getWidth(), toolbarHeight);
}

void QuellwoodLabsEditor::resized()
{
    layOutToolbar();
}

void QuellwoodLabsEditor::layOutToolbar()
{
    const float s = uiScale;
    const int W = getWidth();
    const int H = getHeight();
    const int bw = scaled (24.0f, s), bh = scaled (22.0f, s), hh = scaled (11.0f, s), aw = scaled (36.0f, s);
    const int m = scaled (3.0f, s), g = scaled (1.0f, s), p = scaled (14.0f, s), lw = scaled (214.0f, s);

    curtain.setBounds (0, 0, W, H);
    settingsButton.setBounds (W - toolbarRightInset - m - 2 * bw - 2 * g, m, bw, bh);
    helpButton.setBounds (settingsButton.getX() - g - bw, m, bw, bh);
    undoButton.setBounds (toolbarLeftInset + m, m, bw, bh);
    redoButton.setBounds (undoButton.getRight() + g, m, bw, bh);

    // room is the width left for the list once the arrows, the A/B and copy buttons and the gaps
    // are placed. At scale 1 and width 400 it is 346 - 52 + 1 - 24 - 72 - 70 = 129, so the list
    // gets 129 of its 214.
    const int room = helpButton.getRight() - redoButton.getRight() + g - bw - 2 * aw - 5 * p;
    const int listWidth = juce::jmax (0, juce::jmin (lw, room));

    if (presetComboBox->scale != uiScale)
        presetComboBox->setScale (uiScale);

    presetComboBox->setBounds (redoButton.getRight() + p, m, listWidth, bh);
    presetPrevButton.setBounds (presetComboBox->getRight() + g, m, bw, hh);
    presetNextButton.setBounds (presetPrevButton.getX(), presetPrevButton.getBottom(), bw, hh);
    stateAButton.setBounds (presetPrevButton.getRight() + p, m, aw, bh);
    // Each pair (state A/B and the two copy buttons) is stacked on one rectangle.
    stateBButton.setBounds (stateAButton.getBounds());
    copyAToBButton.setBounds (stateAButton.getRight() + g, m, aw, bh);
    copyBToAButton.setBounds (copyAToBButton.getBounds());

    if (helpOverlay != nullptr)
    {
        helpOverlay->setBounds (0, 0, W, H);
        helpOverlay->repaint();
    }

    if (banner != nullptr)
        banner->setBounds (0, 0, W, toolbarHeight);
}

//==============================================================================
void QuellwoodLabsEditor::setUiScale (float newScale)
{
    chooseUiScale (newScale);
    applyScaleToChildren();
    // The height adds the toolbar to the scaled base. At 1.25, 400×300 becomes 500 by 375 + 35,
    // which is 500×410.
    setSize (scaled ((float) baseWidth, uiScale), scaled ((float) baseHeight, uiScale) + toolbarHeight);
    finishUiScaleChange();
}

void QuellwoodLabsEditor::chooseUiScale (float newScale)
{
    // Exact comparisons: only 1.25 and 1.5 are kept. Anything else, 1.4 included, becomes 1.0 with
    // a 28-pixel toolbar.
    if (newScale == 1.25f)
    {
        toolbarHeight = 35;
        uiScale = 1.25f;
    }
    else if (newScale == 1.5f)
    {
        toolbarHeight = 42;
        uiScale = 1.5f;
    }
    else
    {
        toolbarHeight = 28;
        uiScale = 1.0f;
    }
}

void QuellwoodLabsEditor::finishUiScaleChange()
{
    // Locale-independent: always "1.00", "1.25" or "1.50".
    GlobalSettings::getShared().setValue ("ui_scale", "scale", juce::String (uiScale, 2));

    if (helpOverlay != nullptr)
        helpOverlay->setScale (uiScale);

    if (banner != nullptr)
        banner->setScale (uiScale);

    if (dialog != nullptr)
    {
        dialog->setScale (uiScale);

        // The dialog's content is rescaled only while a dialog window exists.
        if (openOverlay != nullptr)
            openOverlay->setScale (uiScale);
    }

    repaint();
}

//==============================================================================
void QuellwoodLabsEditor::applyScaleToChildren()
{
    toolbarLookAndFeel.scale = uiScale;
    overlayLookAndFeel.scale = uiScale;
    contextMenuLookAndFeel.scale = uiScale;
    toolbarSymbolLookAndFeel.scale = uiScale;
    toolbarBALookAndFeel.scale = uiScale;
    toolbarABLookAndFeel.scale = uiScale;
}

void QuellwoodLabsEditor::reapplyUiScale()
{
    setUiScale (uiScale);
}

void QuellwoodLabsEditor::applyMouseSettings (int dragMode, int sensitivity, int incrementMode)
{
    // A hand-edited settings file may hold anything: outside 1..200 the drag
    // distance would turn negative.
    sensitivity = juce::jlimit (1, 200, sensitivity);
    // For example, sensitivity 100 gives v = 0.5, which yields a drag sensitivity of 550 and a
    // velocity sensitivity of 1.35. At 200, v = 0 yields 150 and 2.1.
    const float v = 1.0f + (float) sensitivity / -200.0f;

    for (auto* slider : sliders)
    {
        if (slider == nullptr)
            continue;

        // Velocity mode applies only when dragMode is 0 and incrementMode is not 1, so stepped
        // sliders always drag directly.
        slider->setVelocityBasedMode (dragMode == 0 && incrementMode != 1);
        slider->setMouseDragSensitivity ((int) (v * 800.0f) + 150);
        slider->setVelocityModeParameters ((1.0 - v) * 1.5 + 0.6, 1, 0.02, false);
        slider->stepped = incrementMode == 1;
    }
}

void QuellwoodLabsEditor::refreshSliders()
{
    for (auto* slider : sliders)
    {
        if (slider == nullptr || ! slider->isTextBoxEditable())
            continue;

        // A slider with an editable text box is made read-only, keeping its position and size.
        slider->setTextBoxStyle (slider->getTextBoxPosition(), true, slider->getTextBoxWidth(),
                                 slider->getTextBoxHeight());
        slider->repaint();
    }
}

//==============================================================================
void QuellwoodLabsEditor::showInfoBanner (const juce::Colour& colour, const juce::String& text,
                                          const juce::String& action, int displayMs, BannerKind kind)
{
    auto newBanner = std::make_unique<InfoBanner> (colour, text, action, displayMs);
    newBanner->setOpaque (true);
    newBanner->setBounds (0, 0, getWidth(), toolbarHeight);

    // The new banner is built and sized first. removeBanner resets bannerKind, so the kind is set
    // after it.
    removeBanner();

    banner = std::move (newBanner);
    bannerKind = kind;
    banner->addChangeListener (this);
    banner->addActionListener (this);
    banner->setScale (uiScale);
    banner->resized();
    addAndMakeVisible (*banner);
}

void QuellwoodLabsEditor::removeBanner()
{
    if (banner != nullptr)
    {
        removeChildComponent (banner.get());
        banner.reset();
    }

    // Reset even when no banner exists, so a later kind-specific removal cannot match a stale
    // kind.
    bannerKind = BannerKind::general;
}

void QuellwoodLabsEditor::removeBanner (BannerKind kind)
{
    // Removes only a banner of the given kind and leaves any other banner showing.
    if (banner != nullptr && bannerKind == kind)
        removeBanner();
}

void QuellwoodLabsEditor::openExternal (const juce::String& target)
{
    const juce::Component::SafePointer<QuellwoodLabsEditor> safeThis (this);

    // The failure report checks the SafePointer and the shutdown flag, so a result that arrives
    // after closing shows nothing.
    const auto reportFailure = [safeThis, target]
    {
        if (safeThis != nullptr && ! safeThis->isShutDown())
            safeThis->showInfoBanner (juce::Colour (failureBannerColour), "Could not open " + target, {},
                                      failureBannerMs);
    };

    const bool started = services->launcher().open (target, [reportFailure] (bool ok)
    {
        if (! ok)
            reportFailure();
    });

    // A launch that cannot start reports failure at once; one that starts reports through its
    // callback.
    if (! started)
        reportFailure();
}
