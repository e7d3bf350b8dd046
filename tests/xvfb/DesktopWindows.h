#pragma once

// Finding and picturing the windows a test opened on the virtual desktop.

#include "tests/support/MessagePump.h"
#include "tests/support/TestProductEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>

/** The newest showing desktop window other than the given one (a menu, a
    dialog). */
inline juce::Component* newestWindowBesides (const juce::Component& owner)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != &owner && c->isShowing())
            return c;

    return nullptr;
}

/** With VELL_WINDOW_PICTURES naming a folder, writes an area of a component
    there as <stem><scale in %>.png, to be looked at; otherwise nothing. */
inline void writeWindowPicture (juce::Component& component, juce::Rectangle<int> area, const juce::String& stem,
                                float scale)
{
    const char* folder = std::getenv ("VELL_WINDOW_PICTURES");
    if (folder == nullptr)
        return;

    const auto image = component.createComponentSnapshot (area, true, 1.0f);
    auto file = juce::File (folder).getChildFile (stem + juce::String ((int) std::lround (scale * 100)) + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** A test editor as the host shows it: on the desktop, its curtain gone, and
    holding the focus (JUCE takes menus down at once while none of the
    program's windows has it, and on a bare X server nothing gives it one). */
inline std::unique_ptr<TestProductEditor> openEditorOnDesktop (TestProductProcessor& processor)
{
    auto editor = std::make_unique<TestProductEditor> (processor);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setTopLeftPosition (200, 150);
    editor->setVisible (true);
    MessagePump::until ([&] { return editor->curtain.getParentComponent() == nullptr; }, 3000);

    editor->setWantsKeyboardFocus (true);
    editor->grabKeyboardFocus();
    MessagePump::until ([] { return juce::Process::isForegroundProcess(); }, 2000);
    return editor;
}
