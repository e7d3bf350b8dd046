#pragma once

// Finding and picturing the windows a test opened on the virtual desktop.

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
