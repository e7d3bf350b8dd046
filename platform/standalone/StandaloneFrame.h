#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The Standalone application's window: a frame in JUCE's own look (title
    bar, "Options" button, the audio settings dialog) around the plug-in's
    editor, which keeps its own skins. The frame takes the editor's size
    whenever the editor changes it (a new interface scale) and is painted
    anew at once. While the audio input is muted against a feedback loop a
    notice with a "Settings..." button lies above the editor. */
class StandaloneFrame : public juce::DocumentWindow
{
public:
    /** What the frame's buttons and menu ask of the application. */
    struct Actions
    {
        std::function<void()> showAudioSettings, saveState, loadState, resetState, quit;
    };

    StandaloneFrame (const juce::String& title, Actions actions);
    ~StandaloneFrame() override;

    /** Shows the editor (null: none), and takes its size. */
    void setEditor (std::unique_ptr<juce::Component> editor);
    juce::Component* getEditor() const noexcept;

    /** Shows or hides the notice that the audio input is muted. */
    void setInputMutedNoticeVisible (bool visible);

    /** The frame's look, for the dialogs it opens. */
    juce::LookAndFeel& getFrameLookAndFeel() noexcept { return frameLook; }

    juce::Button& getOptionsButton() noexcept { return optionsButton; }

    /** The Options menu (ids: 1 audio settings, 2 save, 3 load, 4 reset). */
    static juce::PopupMenu buildOptionsMenu();

    /** Carries out an Options menu choice (0: nothing). */
    void handleOptionsChoice (int itemId);

    void closeButtonPressed() override;
    void resized() override;

    static constexpr int noticeHeight = 30;

private:
    class Content;

    /** JUCE's look, with the Options menu's picture taken off the window
        when it closes, as the skins do for the editor's menus. */
    struct FrameLook : public juce::LookAndFeel_V4
    {
        void preparePopupMenuWindow (juce::Component& menuWindow) override;
    };

    FrameLook frameLook;
    Actions actions;
    juce::TextButton optionsButton { "Options" };
    Content* content = nullptr; // owned by the window

    JUCE_DECLARE_NON_COPYABLE (StandaloneFrame)
};
