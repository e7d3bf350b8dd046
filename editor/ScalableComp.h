#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The scalable component bases of the product editor. Each carries the
    interface scale (exactly 1.0, 1.25 or 1.5) and a needs-render flag; the
    owner pushes a new scale in with applyInterfaceScale, and each subclass
    takes its sizes from its own scale. */
class ScalableComp : public juce::Component
{
public:
    ScalableComp() = default;

    /** A new size asks for a new rendering; subclasses that lay out
        children override this. */
    void resized() override { needsRender = true; }
    void paint (juce::Graphics&) override {}

    bool needsRender = false;
    float scale = 1.0f;
};

class ScalableButton : public juce::Button
{
public:
    explicit ScalableButton (const juce::String& name = {}) : juce::Button (name) {}

    bool needsRender = false;
    float scale = 1.0f;
};

class ScalableLabel : public juce::Label
{
public:
    ScalableLabel (const juce::String& name = {}, const juce::String& text = {}) : juce::Label (name, text) {}

    bool needsRender = false;
    float scale = 1.0f;
};

/** The caption above a named control. It draws as a plain label with the
    look-and-feel its owner gives it; captionedControl is not owned (the
    captions die after the controls, so it must not be followed in a
    destructor). */
class ControlLabel : public ScalableLabel
{
public:
    using ScalableLabel::ScalableLabel;

    int captionOffsetY = 0;
    juce::Component* captionedControl = nullptr;
};

/** The rule for a change of the interface scale: a component whose scale
    differs takes the new one, is marked for rendering and lays itself out
    again; one that already has it is left alone. Returns whether it changed. */
template <typename ScalableComponent>
bool applyInterfaceScale (ScalableComponent& component, float newScale)
{
    if (component.scale == newScale)
        return false;

    component.scale = newScale;
    component.needsRender = true;
    static_cast<juce::Component&> (component).resized(); // virtual, public in the base
    return true;
}
