#pragma once

#include "framework/editor/desktop/AsyncUi.h"
#include "framework/editor/network/AsyncUrl.h"
#include "framework/editor/desktop/EditorServices.h"
#include "framework/editor/overlays/ZMKDialog.h"
#include "framework/processor/host/QuellwoodLabsAudioProcessor.h"
#include "lookandfeel/LookAndFeelContextMenu.h"
#include "lookandfeel/LookAndFeelOverlay.h"
#include "lookandfeel/LookAndFeelToolbar.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>

class AbstractOverlay;
class BetterSlider;
class DynamicHelpOverlay;
class InfoBanner;
class PresetComboBox;

/** The opaque black cover over the whole window while it first fills. */
class Curtain : public juce::Component
{
public:
    Curtain() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff000000)); }

private:
    JUCE_DECLARE_NON_COPYABLE (Curtain)
};

/** The maker's shared base of a plug-in window.

    It owns what every product window has: the toolbar along the top edge
    (undo, redo, help, settings, the A/B toggle, the copy buttons and the
    preset list) with the look-and-feels that draw it, a tooltip window, the
    start-up curtain, one help overlay, one dialog window and one banner, the
    update check's background fetch, the services through which the window
    reaches the system (clipboard, launcher, clocks) and the timer thread
    that runs the periodic refresh every 50 ms on the message thread.

    A product editor derives from it:

        ProductEditor (Processor& p) : QuellwoodLabsEditor (p)
        {
            // build controls, append parameter-bound sliders to `sliders`,
            // set baseWidth/baseHeight and the insets, then:
            reapplyUiScale();
        }

        ~ProductEditor() override
        {
            shutDownEditor();   // first: no refresh, no OpenGL, no dialog,
                                // overlay or banner outlives this line
            ...
        }

    and overrides refreshFromProcessor (ending with the base version), the
    layout (calling layOutToolbar), setUiScale, applyScaleToChildren and the
    other virtual operations it needs.

    Everything runs on the message thread. */
class QuellwoodLabsEditor : public juce::AudioProcessorEditor,
                            public juce::OpenGLRenderer,
                            public juce::Slider::Listener,
                            public juce::Button::Listener,
                            public juce::ComboBox::Listener,
                            public juce::ChangeListener,
                            public juce::KeyListener,
                            public juce::ActionListener,
                            public AsyncUrl::Listener,
                            public ZMKDialog::Listener
{
public:
    /** services: where the window reaches the system; null takes
        EditorServices::createDefault(). */
    explicit QuellwoodLabsEditor (QuellwoodLabsAudioProcessor& processor,
                                  std::unique_ptr<EditorServices> services = nullptr);
    ~QuellwoodLabsEditor() override;

    /** Ends everything that could reach into a product editor being torn
        down: the refresh (the timer thread is stopped and the editor leaves
        the registry), open menus, the OpenGL context, the dialog window, the
        help overlay, the banner and the pending fetch. The product editor
        calls it as the first statement of its destructor; the base
        destructor calls it again (a second call does nothing). Never waits
        on the message thread for anything that could hang. */
    void shutDownEditor();

    bool isShutDown() const noexcept { return shutDown; }

    //==============================================================================
    // juce::Component
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    // The editor's own operations, in the order of its table.
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

    /** The periodic refresh, on every timer tick. A product's override does
        its own work and calls this version last. */
    virtual void refreshFromProcessor();

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void actionListenerCallback (const juce::String&) override;

    /** Applies an interface scale (exactly 1.25 or 1.5, anything else 1.0):
        look-and-feels, window size, the stored "ui_scale", overlay, banner
        and dialog. */
    virtual void setUiScale (float newScale);

    /** Pushes uiScale into the look-and-feels. */
    virtual void applyScaleToChildren();

    /** setUiScale with the scale in force. */
    virtual void reapplyUiScale();

    virtual void copyStateToClipboard();
    virtual void pasteStateFromClipboard();

    /** Empty here: the product editor dims its inactive controls. */
    virtual void updateControlDimming() {}

    /** Drag mode (0 velocity, 1 linear), drag sensitivity (1..200) and
        increment mode (0 continuous, 1 stepped) into every slider of
        `sliders`. */
    virtual void applyMouseSettings (int dragMode, int sensitivity, int incrementMode);

    /** Makes the value boxes of `sliders` read-only. */
    virtual void refreshSliders();

    /** The toolbar's help regions; a product calls this first, then adds
        its own. */
    virtual void registerHelpRegions (DynamicHelpOverlay* overlay);

    void urlTextReceived (AsyncUrl*, const juce::String& text) override;
    void urlFailed (AsyncUrl*, const juce::String& statusCode) override;

    /** The dialog window's close button: deletes the window. */
    void dialogClosed (ZMKDialog* window) override;

    virtual bool isProductEditor() const { return false; }

    /** Empty here: the product editor binds its controls to their
        parameters again. */
    virtual void rebindControls() {}

    //==============================================================================
    /** Shows a one-line banner over the toolbar (displayMs 0: until closed),
        replacing the one shown. kind tells banners apart, so that a refresh
        step removes only its own (a latency notice never takes down an
        update notice). */
    enum class BannerKind { general, latency, update };
    void showInfoBanner (const juce::Colour& colour, const juce::String& text, const juce::String& action,
                         int displayMs, BannerKind kind = BannerKind::general);

    /** Removes and deletes the banner shown, if any (and only if it is of the
        given kind, when one is given). */
    void removeBanner();
    void removeBanner (BannerKind kind);
    BannerKind getBannerKind() const noexcept { return bannerKind; }

    /** Opens an address or a file or folder in the user's default
        application through the services' launcher. A target that cannot be
        opened shows a banner saying so. */
    void openExternal (const juce::String& target);

    /** Opens content (a WindowOverlay) in the dialog window, replacing one
        that is open. */
    void openDialog (AbstractOverlay* content);

    /** The preset menu's and the context menu's results. */
    static void handleMenuResult (int result, juce::Component* component);

    /** The toolbar layout over the whole width; resized calls it, a
        product's resized calls it too. */
    void layOutToolbar();

    /** Starts the update check when none is running. automatic: the
        refresh's own check, which asks at most once a day; the settings
        page's button always asks. */
    void startUpdateCheck (bool automatic = false);
    void compareWithLatestVersion();
    bool isUpdateAvailable() const noexcept { return updateAvailable; }
    const juce::String& getLatestVersion() const noexcept { return latestVersion; }

    /** Told when a check ends: answered (a version was stored and compared)
        or not (no page, an error, a timeout, a reply without a version; the
        stored result is the old one). An open settings page sets it to
        refresh its update status; a check that cannot start at all ends at
        once, so a "Searching..." status always ends. */
    std::function<void (bool answered)> onUpdateCheckFinished;

    EditorServices& getServices() noexcept { return *services; }
    QuellwoodLabsAudioProcessor& getLabsProcessor() noexcept { return labsProcessor; }
    float getUiScale() const noexcept { return uiScale; }
    int getToolbarHeight() const noexcept { return toolbarHeight; }

    //==============================================================================
    /** Posts the refresh of one editor every `interval` ms and waits (at most
        500 ms) until the message thread has run it, so ticks never pile up.
        Stops cooperatively within a few milliseconds; never killed. */
    class TimerThread : public juce::Thread
    {
    public:
        TimerThread();
        void run() override;

        QuellwoodLabsEditor* editor = nullptr;
        juce::uint64 editorId = 0;
        int interval = 50;
    };

    /** The longest time stopping the timer thread may take. */
    static constexpr int timerThreadStopBoundMs = 100;

    /** The message-thread side of a tick: runs the refresh if the editor is
        still registered (by address and registration number), then signals
        done. */
    class TimerThreadMessage : public juce::MessageManager::MessageBase
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<TimerThreadMessage>;
        TimerThreadMessage (QuellwoodLabsEditor* e, juce::uint64 id) : editor (e), editorId (id) {}
        void messageCallback() override;

        QuellwoodLabsEditor* const editor;
        const juce::uint64 editorId;
        juce::WaitableEvent done;
    };

    /** Runs one tick the way the timer thread's message does (tests). */
    void runRefreshTick();

    /** The stored interface scale as the settings hold it: "," read as ".",
        below 1.0 or unreadable gives 1.0, above cap gives cap. */
    static float parseStoredScale (const juce::String& text, float cap);

    /** The longest the shutdown waits (off the message thread) for a
        refresh of this editor to end. */
    static constexpr int busyWaitBoundMs = 5000;

    /** How long an attached OpenGL context may take to come up before the
        editor falls back to the software renderer. */
    static constexpr double openGLStartBoundMs = 3000.0;

protected:
    /** The first step of every scale change: uiScale becomes exactly 1.25
        or 1.5 (anything else 1.0), with the toolbar height that goes with it. */
    void chooseUiScale (float newScale);

    /** The last step of every scale change, once the window has its size:
        stores "ui_scale" and rescales the help layer, banner and dialog. */
    void finishUiScaleChange();

    QuellwoodLabsAudioProcessor& labsProcessor;
    std::unique_ptr<EditorServices> services;

    // Fields in the order the base is built and torn down in.
    juce::String latestVersion { QuellwoodLabsAudioProcessor::productVersion };
    bool updateAvailable = false;
    int toolbarLeftInset = 0;
    int toolbarRightInset = 0;
    bool dimmingDirty = true;
    TimerThread timerThread;
    juce::OpenGLContext openGLContext;
    bool openGLAttached = false;
    AsyncUrl asyncUrl;
    int baseWidth = 400;
    int baseHeight = 300;
    int toolbarHeight = 28;
    float uiScale = 1.0f;

    /** Parameter-bound sliders the mouse settings apply to; not owned. */
    juce::Array<BetterSlider*> sliders;
    bool mouseSettingsDirty = true;

    LookAndFeelToolbar toolbarLookAndFeel;
    LookAndFeelToolbarAB toolbarABLookAndFeel;
    LookAndFeelToolbarBA toolbarBALookAndFeel;
    LookAndFeelToolbarSymbol toolbarSymbolLookAndFeel;
    LookAndFeelOverlay overlayLookAndFeel;
    LookAndFeelContextMenu contextMenuLookAndFeel;
    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    Curtain curtain;

    juce::ToggleButton undoButton, redoButton, copyAToBButton, copyBToAButton, helpButton, settingsButton,
                       stateAButton, stateBButton, presetPrevButton, presetNextButton;
    std::unique_ptr<PresetComboBox> presetComboBox;

    std::unique_ptr<DynamicHelpOverlay> helpOverlay;
    std::unique_ptr<ZMKDialog> dialog;
    /** The content of `dialog`, owned by the window; null without a dialog. */
    AbstractOverlay* openOverlay = nullptr;
    std::unique_ptr<InfoBanner> banner;
    BannerKind bannerKind = BannerKind::general;

    ParamFrontEnd* frontEnd = nullptr;
    int tickCount = 0;
    int bannerPhase = 0;
    std::atomic<int> busyCount { 0 };

    /** Ignores menu and dialog clicks while the answer to one is pending. */
    AsyncUi::BusyFlag menuBusy;

    /** The settings button: the settings page, filled from the settings and
        the processor, in the dialog window. */
    void openSettingsPage();

private:
    void stopRefresh();
    void attachOpenGL (bool attach);
    void reassertDefaultLookAndFeel();

    // Refresh steps.
    void refreshStartupTicks();
    void refreshSettingsChange();
    void refreshPendingChanges();
    void refreshGlobalParamFile();
    void refreshMouseSettings();
    void refreshToolbarButtons();
    void refreshPresetList();
    void refreshBanners();
    void refreshUpdateBanner();

    void refreshOpenGLFallback();

    juce::uint64 registryId = 0;
    bool shutDown = false;
    double lastGlobalFileCheckMs = -1.0e12;
    double openGLAttachTimeMs = 0.0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QuellwoodLabsEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuellwoodLabsEditor)
};
