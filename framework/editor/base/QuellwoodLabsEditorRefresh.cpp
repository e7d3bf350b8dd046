/*
 * Runs the editor's periodic refresh. A background TimerThread posts one TimerThreadMessage per
 * tick, and the message thread checks the EditorRegistry before it calls refreshFromProcessor.
 * That refresh runs a fixed sequence of steps, pulling state from the processor, the shared
 * GlobalSettings and the front end into the toolbar, the preset list, the banners and the help
 * layer. Ticks of all editors in the process share lastTimerTick, which keeps them apart.
 * busyCount counts the refreshes running for one editor and changes only under the registry lock.
 */
#include "framework/editor/base/QuellwoodLabsEditor.h"

#include "framework/editor/overlays/DynamicHelpOverlay.h"
#include "framework/editor/base/EditorRegistry.h"
#include "framework/editor/overlays/InfoBanner.h"
#include "framework/editor/widgets/PresetComboBox.h"
#include "framework/processor/settings/GlobalSettings.h"
#include "framework/processor/state/UndoActions.h"

namespace
{
/** The millisecond counter at which the last tick of any editor in the
    process was posted; ticks of two editors that would land in the same or
    the next millisecond are moved apart by 2 ms. */
std::atomic<juce::uint32> lastTimerTick { 0 };

// The thread waits for a posted tick in 10 ms steps, for at most 500 ms, so it notices a stop
// request within about one step even while a refresh is pending.
constexpr int tickWaitBoundMs = 500;
constexpr int tickWaitStepMs = 10;
// At the 50 ms interval, the curtain turns half transparent after about 150 ms and goes after
// about 200 ms.
constexpr int curtainFadeTick = 3;
constexpr int curtainRemoveTick = 4;
// At 50 ms per tick, the automatic update check comes about 1.5 s after the window opens.
constexpr int updateCheckTick = 30;
// tickCount stops here, so each of ticks 3, 4 and 30 happens exactly once per editor.
constexpr int lastCountedTick = 50;
// bannerPhase runs from 0 to 199, and the update notice is considered only at phase 100: once
// every 10 s at 50 ms ticks, the first time about 5 s after opening.
constexpr int bannerCycle = 200;
constexpr int bannerPhaseShown = 100;
constexpr double globalFileCheckIntervalMs = 1000.0;
constexpr juce::int64 oneDayMs = 86400000;
constexpr juce::uint32 latencyBannerColour = 0xffcdff80;
constexpr juce::uint32 updateBannerColour = 0xff9acd32;
constexpr int latencyBannerMs = 6000;

// Reads one entry of the global parameter list as the nearest integer; entries 0 and 1 feed
// applyMouseSettings as drag mode and sensitivity.
int globalSetting (QuellwoodLabsAudioProcessor& p, int entry)
{
    return juce::roundToInt (p.getGlobalParamList().getParameter (entry).getPlainValue());
}
} // namespace

//==============================================================================
QuellwoodLabsEditor::TimerThread::TimerThread() : juce::Thread ({})
{
}

// Each pass sleeps for the interval, nudges its tick away from another editor's, posts the
// message, waits for it and records when it finished. Exit is checked after every sleep, so no
// tick is posted once a stop has been asked for.
void QuellwoodLabsEditor::TimerThread::run()
{
    while (! threadShouldExit())
    {
        wait (interval);

        if (threadShouldExit())
            return;

        const auto now = juce::Time::getMillisecondCounter();
        const auto last = lastTimerTick.load();

        // Example: another editor's tick finished at 1000 and now is 1001, so this thread waits 2
        // ms before posting.
        if (now == last || now == last + 1)
        {
            wait (2);

            if (threadShouldExit())
                return;
        }

        // The message only carries the editor's address and number: the
        // message thread decides whether that editor still exists.
        const TimerThreadMessage::Ptr message (new TimerThreadMessage (editor, editorId));

        if (message->post())
        {
            // After 500 ms without a done signal, the thread stops waiting and the next interval
            // counts from then.
            for (int waited = 0; waited < tickWaitBoundMs && ! threadShouldExit(); waited += tickWaitStepMs)
                if (message->done.wait (tickWaitStepMs))
                    break;
        }
        else
        {
            // No message loop (the host is shutting down): try again later.
            wait (tickWaitBoundMs);
        }

        // The finishing time, not the posting time, is recorded, so the next editor's tick is
        // spaced from the end of this refresh.
        const auto finished = juce::Time::getMillisecondCounter();
        auto expected = lastTimerTick.load();

        while (! lastTimerTick.compare_exchange_weak (expected, finished))
        {
        }
    }
}

// The registry lock covers only the lookup and the busyCount changes; the refresh itself runs
// outside it.
void QuellwoodLabsEditor::TimerThreadMessage::messageCallback()
{
    bool registered = false;

    {
        const EditorRegistry::ScopedLock sl (EditorRegistry::getLock());
        registered = EditorRegistry::contains (editor, editorId);

        // busyCount is raised under the same lock as the lookup, so an editor leaving the registry
        // cannot miss a refresh that has just begun.
        if (registered)
            ++editor->busyCount;
    }

    if (registered)
    {
        editor->refreshFromProcessor();

        const EditorRegistry::ScopedLock sl (EditorRegistry::getLock());

        // An editor that left the registry during its own refresh may be
        // gone already: it is not touched again.
        if (EditorRegistry::contains (editor, editorId))
            --editor->busyCount;
    }

    // The message signals done whether or not it ran the refresh, so the thread never waits the
    // full bound for an editor that has left.
    done.signal();
}

// The message is built through a reference-counted Ptr and freed when it leaves scope; no thread
// waits on its done signal.
void QuellwoodLabsEditor::runRefreshTick()
{
    const TimerThreadMessage::Ptr message (new TimerThreadMessage (this, registryId));
    message->messageCallback();
}

//==============================================================================
void QuellwoodLabsEditor::refreshFromProcessor()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (shutDown)
        return;

    // The tick count goes up first, so the comparison with tick 30 below sees this tick's number.
    refreshStartupTicks();

    // Tick 30 comes once: the count stops at 50.
    if (tickCount == updateCheckTick && globalSetting (labsProcessor, 3) == 1)
        startUpdateCheck (true);

    refreshSettingsChange();
    refreshPendingChanges();
    refreshGlobalParamFile();
    refreshMouseSettings();
    refreshToolbarButtons();
    refreshPresetList();
    updateControlDimming();
    refreshBanners();
    refreshUpdateBanner();

    // While the help layer is open, its regions are rebuilt on every tick from the toolbar's
    // current bounds.
    if (helpOverlay != nullptr)
        registerHelpRegions (helpOverlay.get());

    refreshOpenGLFallback();
    labsProcessor.pushRequests();
}

// The count is raised before the tests, so the third call fades the curtain and the fourth removes
// it. The parent check keeps a curtain that was already moved elsewhere untouched.
void QuellwoodLabsEditor::refreshStartupTicks()
{
    if (tickCount < lastCountedTick)
        ++tickCount;

    if (tickCount == curtainRemoveTick && curtain.getParentComponent() == this)
        removeChildComponent (&curtain);

    if (tickCount == curtainFadeTick)
        curtain.setAlpha (0.5f);
}

// Any change to the shared settings re-reads "ui_scale"; the front end remembers the change count
// it last handled. Example: a stored "1,5" parses to 1.5, which is kept; "3" is capped to 2.0,
// which setUiScale turns into 1.0.
void QuellwoodLabsEditor::refreshSettingsChange()
{
    auto& settings = GlobalSettings::getShared();
    const auto count = settings.getChangeCount();

    if (count == frontEnd->settingsChangeCount)
        return;

    frontEnd->settingsChangeCount = count;

    juce::String stored;
    const bool found = settings.getValue ("ui_scale", "scale", stored);
    setUiScale (found ? parseStoredScale (stored, 2.0f) : 1.0f);
}

void QuellwoodLabsEditor::refreshPendingChanges()
{
    auto& manager = labsProcessor.getManager();
    bool pending = false;

    // The scan stops at the first parameter with a pending processing change. hasChanged leaves
    // that flag set for the sweep to handle.
    for (int i = 0; i < manager.capacity && ! pending; ++i)
        pending = manager.getParameter (i).hasChanged (ParameterChangeMask::processing);

    if (! pending)
        return;

    // The filter design may meet denormals, but the host's own code on this
    // thread must not find flush-to-zero switched on afterwards.
    const juce::ScopedNoDenormals noDenormals;
    labsProcessor.trySweepPendingChanges();
}

void QuellwoodLabsEditor::refreshGlobalParamFile()
{
    // A monotonic clock: a wall-clock jump neither stops nor floods the check.
    const auto now = services->clock().monotonicMs();

    // lastGlobalFileCheckMs starts far in the past, so the first tick always checks the file.
    if (now - lastGlobalFileCheckMs < globalFileCheckIntervalMs)
        return;

    lastGlobalFileCheckMs = now;

    auto& list = labsProcessor.getGlobalParamList();

    if (list.filePath.isEmpty())
        return;

    const juce::File file (list.filePath);

    if (! file.existsAsFile())
        return;

    const auto modTime = file.getLastModificationTime().toMilliseconds();

    // The file is reloaded only when its modification time differs from the one the list recorded.
    if (modTime != list.fileModTime)
        list.loadFromFile (list.fileName);
}

void QuellwoodLabsEditor::refreshMouseSettings()
{
    auto& list = labsProcessor.getGlobalParamList();

    // The || stops at the first true term. When entry 0 reports a change, entry 1's flag is left
    // for the next tick, which then applies the same values again. mouseSettingsDirty starts true,
    // so the first tick always applies.
    const bool changed = list.getParameter (0).testAndClearChanged (ParameterChangeMask::editor)
                         || list.getParameter (1).testAndClearChanged (ParameterChangeMask::editor)
                         || mouseSettingsDirty;

    if (! changed)
        return;

    juce::String increment;
    GlobalSettings::getShared().getValue ("sliderIncrement", "mode", increment);

    applyMouseSettings (globalSetting (labsProcessor, 0), globalSetting (labsProcessor, 1),
                        increment.trim().getIntValue());
    mouseSettingsDirty = false;
}

void QuellwoodLabsEditor::refreshToolbarButtons()
{
    auto& manager = labsProcessor.getManager();
    const auto setEnabledIfChanged = [] (juce::Component& c, bool enabled)
    {
        if (c.isEnabled() != enabled)
            c.setEnabled (enabled);
    };

    // All shared state is copied into locals under the front-end lock; the components are changed
    // only after it is released.
    bool canUndo = false, canRedo = false, linked = false, slotB = false;
    int current = 0, numPresets = 0;
    std::vector<bool> selectable;

    {
        const ParamFrontEnd::ScopedLock sl (frontEnd->lock);
        canUndo = frontEnd->history.canUndo();
        canRedo = frontEnd->history.canRedo();
        linked = manager.abLinked;
        slotB = manager.activeSlot != 0;
        current = manager.currentPreset;
        numPresets = manager.getNumPresets();

        // Factory presets are always selectable; other presets are selectable only when they have
        // content.
        for (int i = 0; i < numPresets; ++i)
            selectable.push_back (i < manager.numFactoryPresets || manager.workingPresets[(size_t) i].hasContent);

        // Preset menu flags.
        auto& list = *presetComboBox;
        list.resetEnabled = frontEnd->presetModifiedFlag.load();
        list.overwriteEnabled = current >= manager.numFactoryPresets;
        list.deleteEnabled = list.overwriteEnabled && current < numPresets
                             && manager.workingPresets[(size_t) current].hasContent;
        list.revertDefaultEnabled = numPresets > 0 && manager.workingPresets[0].hasContent;
    }

    {
        // numUserPresets is read under the settings' reload lock rather than the front-end lock.
        const juce::ScopedLock sl (GlobalSettings::getShared().reloadLock);
        presetComboBox->userPresetsAvailable = manager.numUserPresets > 0;
    }

    setEnabledIfChanged (undoButton, canUndo);
    setEnabledIfChanged (redoButton, canRedo);

    // Copying is offered when A and B differ, and always while they are linked.
    const bool copyEnabled = ! frontEnd->abIdentical.load() || linked;
    setEnabledIfChanged (copyAToBButton, copyEnabled);
    setEnabledIfChanged (copyBToAButton, copyEnabled);
    setEnabledIfChanged (stateAButton, ! linked);
    setEnabledIfChanged (stateBButton, ! linked);

    // Only the active slot's button and the copy button that starts from that slot are visible.
    stateAButton.setVisible (! slotB);
    copyAToBButton.setVisible (! slotB);
    stateBButton.setVisible (slotB);
    copyBToAButton.setVisible (slotB);

    bool previous = false, next = false;

    // Example: current 2, three factory presets and five presets in all, with presets 3 and 4
    // empty. Previous is enabled and next is disabled.
    for (int i = 0; i < current && i < numPresets; ++i)
        previous = previous || selectable[(size_t) i];

    for (int i = current + 1; i < numPresets; ++i)
        next = next || selectable[(size_t) i];

    setEnabledIfChanged (presetPrevButton, previous);
    setEnabledIfChanged (presetNextButton, next);

    // Tooltips are rebuilt only when the undo history reports a change, which the exchange clears.
    if (frontEnd->undoChanged.exchange (false))
    {
        juce::String undoTip, redoTip;
        {
            const ParamFrontEnd::ScopedLock sl (frontEnd->lock);

            if (auto* r = frontEnd->history.recordToUndo(); r != nullptr && frontEnd->history.canUndo())
                undoTip = describeUndoRecord (*frontEnd, *r);

            if (auto* r = frontEnd->history.recordToRedo(); r != nullptr && frontEnd->history.canRedo())
                redoTip = describeUndoRecord (*frontEnd, *r);
        }

        undoButton.setTooltip (undoTip);
        redoButton.setTooltip (redoTip);
    }
}

void QuellwoodLabsEditor::refreshPresetList()
{
    auto& manager = labsProcessor.getManager();
    auto& list = *presetComboBox;

    bool namesChanged = false;
    {
        // Each flag is read and cleared under one lock hold, so a change made between the read and
        // the clear cannot be lost.
        const ParamFrontEnd::ScopedLock sl (frontEnd->lock);
        namesChanged = manager.presetNamesChanged;
        manager.presetNamesChanged = false;
    }

    if (namesChanged)
    {
        juce::String currentName;
        {
            const ParamFrontEnd::ScopedLock sl (frontEnd->lock);

            for (int i = 0; i < manager.getNumPresets(); ++i)
            {
                // Item IDs are the preset index plus one, because a ComboBox ID of 0 is not
                // allowed.
                list.changeItemText (i + 1, frontEnd->getPresetName (i));
                list.setItemEnabled (i + 1, i < manager.numFactoryPresets || manager.workingPresets[(size_t) i].hasContent);
            }

            currentName = frontEnd->getPresetName (manager.currentPreset);
        }

        // dontSendNotification keeps these updates from reaching comboBoxChanged.
        list.setText (currentName, juce::dontSendNotification);
    }

    bool currentChanged = false;
    int current = 0;
    {
        const ParamFrontEnd::ScopedLock sl (frontEnd->lock);
        currentChanged = manager.currentPresetChanged;
        manager.currentPresetChanged = false;
        current = manager.currentPreset;
    }

    if (currentChanged)
        list.setSelectedId (current + 1, juce::dontSendNotification);
}

void QuellwoodLabsEditor::refreshBanners()
{
    // Playback prepared while the window is open: the latency notice is
    // settled. Only a latency banner goes; an update notice stays.
    if (labsProcessor.editorOpenAtPrepare.exchange (false))
        removeBanner (BannerKind::latency);

    // This runs after the prepare check, so a new latency notice from the same tick is still
    // shown.
    if (labsProcessor.takeLatencyChangePending())
    {
        const auto text = labsProcessor.getLatencyBannerText();

        if (text.isEmpty())
            removeBanner (BannerKind::latency);
        else
            showInfoBanner (juce::Colour (latencyBannerColour), text, {}, latencyBannerMs, BannerKind::latency);
    }
}

void QuellwoodLabsEditor::refreshUpdateBanner()
{
    // The phase advances on every tick, whether or not a notice can appear.
    bannerPhase = (bannerPhase + 1) % bannerCycle;

    if (bannerPhase != bannerPhaseShown || helpOverlay != nullptr || banner != nullptr || ! updateAvailable
        || globalSetting (labsProcessor, 4) != 1)
        return;

    auto& settings = GlobalSettings::getShared();
    juce::String stored;
    settings.getValue ("last_update_check", "last_popup_time", stored);

    const auto now = services->clock().wallClockMs();
    const auto last = stored.trim().getLargeIntValue();

    // A time in the future (the clock was set back) counts from now, so the
    // notice comes a day later instead of never.
    if (last > now)
    {
        settings.setValue ("last_update_check", "last_popup_time", juce::String (now));
        return;
    }

    // A notice appears only when more than 86,400,000 ms have passed since the last one was shown.
    if (now <= last + oneDayMs)
        return;

    settings.setValue ("last_update_check", "last_popup_time", juce::String (now));
    showInfoBanner (juce::Colour (updateBannerColour),
                    "Version " + latestVersion + " now available! Click here to open the product page.",
                    "updateNotificationBanner_download", 0, BannerKind::update);
    // Clearing the flag shows each positive check result at most once.
    updateAvailable = false;
}

void QuellwoodLabsEditor::refreshOpenGLFallback()
{
    // Where no OpenGL context can be made (an X server without GLX), the
    // attached context never comes up and the window would stay blank: the
    // editor goes back to the software renderer.
    if (! openGLAttached || openGLContext.getRawContext() != nullptr)
        return;

    // The context can only come up once the window is on screen.
    if (! isShowing())
    {
        // While the window is hidden, the start time moves along with the clock. The 3 s bound
        // therefore counts from the last tick on which the window was still hidden.
        openGLAttachTimeMs = services->clock().monotonicMs();
        return;
    }

    // Example: the window has been showing since the 1000 ms mark and no context exists by 4000
    // ms, so the software renderer takes over.
    if (services->clock().monotonicMs() - openGLAttachTimeMs >= openGLStartBoundMs)
    {
        attachOpenGL (false);
        repaint();
    }
}

//==============================================================================
void QuellwoodLabsEditor::registerHelpRegions (DynamicHelpOverlay* overlay)
{
    if (overlay == nullptr)
        return;

    // Clearing first lets the refresh call this on every tick without piling up duplicate regions.
    overlay->clearHelpRegions();

    // An empty rectangle adds nothing to a union.
    const auto unite = [] (juce::Rectangle<int> a, juce::Rectangle<int> b)
    {
        if (a.isEmpty())
            return b;

        return b.isEmpty() ? a : a.getUnion (b);
    };

    // The undo and redo buttons share one region; a hidden or zero-sized button adds nothing to
    // it.
    overlay->addHelpRegion (unite (undoButton.getBounds(), redoButton.getBounds()), "undoRedo", -1, -1);
    overlay->addHelpRegion (unite (unite (presetPrevButton.getBounds(), presetNextButton.getBounds()),
                                   presetComboBox->getBounds()),
                            "presetManagement", -1, -1);
    overlay->addHelpRegion (unite (copyAToBButton.getBounds(), stateAButton.getBounds()), "abStates", -1, -1);
    overlay->addHelpRegion (settingsButton.getBounds(), "settings", -1, -1);
    overlay->addHelpRegion (helpButton.getBounds(), "help", -1, -1);
}
