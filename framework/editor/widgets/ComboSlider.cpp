#include "framework/editor/widgets/ComboSlider.h"

ComboSlider::ComboSlider()
{
    setRepaintsOnMouseActivity (false);

    // The box draws only inside its bounds, so its painting stays clipped to
    // them: a dimmed (translucent) component that paints unclipped makes JUCE
    // compose it in a layer as large as the whole area being repainted.
}

ComboSlider::~ComboSlider() = default;

bool ComboSlider::isBlocked() const
{
    return ! isEnabled();
}

void ComboSlider::mouseExit (const juce::MouseEvent&)
{
    if (! hasKeyboardFocus (true))
        listOpenedByClick = false;
}

void ComboSlider::mouseDown (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);

    if (e.mods.isAltDown())
    {
        setSelectedItemIndex (resetItemIndex, juce::sendNotificationAsync);
        resetByAltClick = true;
    }

    // The list is not opened here: a press may start a drag.
    mouseIsDown = true;
    movedSincePress = false;
    dragAnchor = lastMousePosition = pressPosition = e.getPosition();
}

void ComboSlider::mouseDrag (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);

    if (! isBlocked())
    {
        const int dy = e.y - dragAnchor.y;
        const int index = getSelectedItemIndex();

        if (dy >= pixelsPerItem && index + 1 < getNumItems())
        {
            setSelectedItemIndex (index + 1, juce::sendNotificationAsync);
            dragAnchor = e.getPosition();
        }
        else if (dy <= -pixelsPerItem && index > 0)
        {
            setSelectedItemIndex (index - 1, juce::sendNotificationAsync);
            dragAnchor = e.getPosition();
        }
    }

    lastMousePosition = e.getPosition();
    movedSincePress = movedSincePress || pressPosition.getDistanceFrom (lastMousePosition) >= clickTolerance;
}

void ComboSlider::mouseUp (const juce::MouseEvent& event)
{
    mouseIsDown = false;
    const auto distance = (int) dragAnchor.getDistanceFrom (lastMousePosition);

    // A drag that ended right where it last stepped is still a drag, not a
    // click that opens the list.
    if (distance >= clickTolerance || movedSincePress)
    {
        juce::ComboBox::mouseUp (event);
        listOpenedByClick = resetByAltClick = false;
    }
    else if (! listOpenedByClick && ! resetByAltClick)
    {
        juce::ComboBox::mouseDown (event); // opens the list
        listOpenedByClick = true;
        resetByAltClick = false;
    }
    else
    {
        listOpenedByClick = resetByAltClick = false;
    }
}

void ComboSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The label inside sends each event twice (to its listener, this box,
    // and up to its parent, this box again); the one passed up counts.
    if (isBlocked() || wheel.deltaY == 0.0f || e.eventComponent == e.originalComponent)
        return;

    int direction = wheel.deltaY > 0.0f ? 1 : -1;
    if (! wheel.isReversed)
        direction = -direction;

    const int index = getSelectedItemIndex();
    if (direction > 0 && index + 1 < getNumItems())
        setSelectedItemIndex (index + 1, juce::sendNotificationAsync);
    else if (direction < 0 && index > 0)
        setSelectedItemIndex (index - 1, juce::sendNotificationAsync);
}
