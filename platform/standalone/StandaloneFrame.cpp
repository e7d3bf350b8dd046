/*
 * Builds the Standalone window: a DocumentWindow whose owned Content component holds the editor
 * and an optional notice strip above it, with an Options button on the title bar that opens a
 * menu. Content listens to the editor's size and sizes itself to the editor plus the notice. The
 * window, set to fit its content, follows that size, is pulled back onto its display and is
 * repainted. Menu choices and the notice's button call the Actions the application supplied, and
 * each does nothing when its function is empty.
 */
#include "platform/standalone/StandaloneFrame.h"

#include "lookandfeel/MenuCover.h"

//==============================================================================
/** The editor, with the muted-input notice above it when shown; its size is
    always the editor's (plus the notice). */
class StandaloneFrame::Content : public juce::Component, private juce::ComponentListener
{
public:
    explicit Content (StandaloneFrame& f) : frame (f)
    {
        noticeText.setText ("The audio input is muted to keep the output from feeding back into it.",
                            juce::dontSendNotification);
        noticeText.setColour (juce::Label::textColourId, juce::Colours::black);
        // This goes through the frame's actions, so the button does nothing while
        // showAudioSettings is empty.
        settingsButton.onClick = [this] { if (frame.actions.showAudioSettings) frame.actions.showAudioSettings(); };
        notice.addAndMakeVisible (noticeText);
        notice.addAndMakeVisible (settingsButton);
        // Added hidden; setNoticeVisible shows it.
        addChildComponent (notice);
        setSize (400, 300);
    }

    // Detaches the listener before the editor is destroyed along with this component.
    ~Content() override { setEditor (nullptr); }

    void setEditor (std::unique_ptr<juce::Component> newEditor)
    {
        // The listener must come off before the assignment below destroys the old editor.
        if (editor != nullptr)
            editor->removeComponentListener (this);

        editor = std::move (newEditor);

        if (editor != nullptr)
        {
            addAndMakeVisible (*editor);
            editor->addComponentListener (this);
        }

        // Runs even when the editor became null, so the notice is still laid out.
        followEditor();
    }

    juce::Component* getEditor() const noexcept { return editor.get(); }

    void setNoticeVisible (bool visible)
    {
        notice.setVisible (visible);
        followEditor();
    }

    void resized() override
    {
        auto r = getLocalBounds();

        if (notice.isVisible())
        {
            // The notice takes the top 30 pixels; inside it, inset by 5, the button gets the
            // rightmost 80 and the text gets the rest.
            notice.setBounds (r.removeFromTop (noticeHeight));
            auto n = notice.getLocalBounds().reduced (5);
            settingsButton.setBounds (n.removeFromRight (80));
            noticeText.setBounds (n);
        }

        // The editor chooses its own size; it only sits below the notice.
        if (editor != nullptr)
            editor->setTopLeftPosition (r.getTopLeft());
    }

private:
    struct Notice : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xfffff4c8));
            g.setColour (juce::Colour (0xffb08a20));
            g.fillRect (getLocalBounds().removeFromBottom (1));
        }
    };

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        // A move alone leaves the needed size unchanged.
        if (wasResized)
            followEditor();
    }

    /** Takes the editor's size; the window follows its content. */
    void followEditor()
    {
        const int extra = notice.isVisible() ? noticeHeight : 0;

        if (editor != nullptr)
        {
            // For example, an 800×500 editor with the notice shown makes the content 800×530.
            setSize (editor->getWidth(), editor->getHeight() + extra);

            // A window that grew past the screen's edge (a larger scale
            // chosen after the window was placed) is moved back onto it.
            if (frame.isOnDesktop())
                if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (frame.getScreenBounds()))
                    frame.setBounds (frame.getBounds().constrainedWithin (display->userArea));
        }

        // Lays out again even when the size is unchanged, as when the notice is toggled with no
        // editor.
        resized();
        frame.repaint();

        // A window that grew is painted at once rather than when the window
        // system next sends an event.
        juce::MessageManager::callAsync ([safeFrame = juce::Component::SafePointer<StandaloneFrame> (&frame)]
        {
            // Runs first in the queued call; the SafePointer then skips the repaint if the window
            // was deleted before the call ran.
            MenuCover::settleWindowSystem();
            if (safeFrame != nullptr)
                safeFrame->repaint();
        });
    }

    // The window that owns this content and deletes it in its destructor, so the reference stays
    // valid for the content's life.
    StandaloneFrame& frame;
    std::unique_ptr<juce::Component> editor;
    Notice notice;
    juce::Label noticeText;
    juce::TextButton settingsButton { "Settings..." };
};

//==============================================================================
StandaloneFrame::StandaloneFrame (const juce::String& title, Actions a)
    : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      actions (std::move (a))
{
    // JUCE's own look for the frame and its dialogs; the editor sets its
    // own skins on itself, so it does not take this one.
    setLookAndFeel (&frameLook);
    setBackgroundColour (frameLook.findColour (juce::ResizableWindow::backgroundColourId));
    setUsingNativeTitleBar (false);
    // With false, the title bar buttons sit on the right, which leaves the left end for the
    // Options button.
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);

    // Added to the window itself, on the title bar, not to the content.
    juce::Component::addAndMakeVisible (optionsButton);
    optionsButton.setTriggeredOnMouseDown (true);
    optionsButton.onClick = [this]
    {
        // The menu is shown asynchronously; the SafePointer drops the choice if the window was
        // deleted while the menu was open.
        buildOptionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton),
                                          [safeThis = juce::Component::SafePointer<StandaloneFrame> (this)] (int result)
                                          {
                                              if (safeThis != nullptr)
                                                  safeThis->handleOptionsChoice (result);
                                          });
    };

    // Kept as a raw pointer for forwarding calls. setContentOwned gives ownership to the window,
    // and true makes the window resize whenever the content's size changes.
    content = new Content (*this);
    setContentOwned (content, true);
}

StandaloneFrame::~StandaloneFrame()
{
    // The content and editor go first and the look is detached after, both before the frameLook
    // member they use is destroyed.
    clearContentComponent();
    setLookAndFeel (nullptr);
}

void StandaloneFrame::setEditor (std::unique_ptr<juce::Component> editor)
{
    content->setEditor (std::move (editor));
}

juce::Component* StandaloneFrame::getEditor() const noexcept
{
    return content->getEditor();
}

void StandaloneFrame::setInputMutedNoticeVisible (bool visible)
{
    content->setNoticeVisible (visible);
}

juce::PopupMenu StandaloneFrame::buildOptionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Audio/MIDI Settings...");
    menu.addSeparator();
    menu.addItem (2, "Save current state...");
    menu.addItem (3, "Load a saved state...");
    menu.addSeparator();
    menu.addItem (4, "Reset to default state");
    return menu;
}

void StandaloneFrame::handleOptionsChoice (int itemId)
{
    const std::function<void()>* action = nullptr;

    switch (itemId)
    {
        // The ids match those in buildOptionsMenu.
        case 1: action = &actions.showAudioSettings; break;
        case 2: action = &actions.saveState; break;
        case 3: action = &actions.loadState; break;
        case 4: action = &actions.resetState; break;
        default: break;
    }

    // Unknown ids, including 0 from a dismissed menu, and empty actions do nothing.
    if (action != nullptr && *action)
        (*action)();
}

void StandaloneFrame::closeButtonPressed()
{
    // The window closes only through the application; with no quit action the button does nothing.
    if (actions.quit)
        actions.quit();
}

void StandaloneFrame::resized()
{
    juce::DocumentWindow::resized();

    // The button sits at the left end of the title bar; the title is
    // centred, clear of it.
    const int h = getTitleBarHeight();
    // A 64-pixel-wide button at x = 6, inset 4 from the top and bottom of the bar: a 26-pixel bar
    // gives it a height of 18, and jmax keeps the height at 0 for bars under 8 pixels.
    optionsButton.setBounds (6, 4, 64, juce::jmax (0, h - 8));
}

void StandaloneFrame::FrameLook::preparePopupMenuWindow (juce::Component& menuWindow)
{
    // Every popup window made with this look is handed to MenuCover::watch.
    MenuCover::watch (menuWindow);
}
