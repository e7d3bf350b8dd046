// Shared helpers of the display's tests: a display at one of the three
// interface scales in its default size, synthetic mouse events and a
// listener that records what the display asked for.
#pragma once

#include "editor/display/VellDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace DisplayTest
{
/** The display's size inside the editor's default window at each scale. */
struct ScaleCase
{
    float scale;
    int width, height;
};

inline const ScaleCase scaleCases[] = { { 1.0f, 809, 322 }, { 1.25f, 1012, 403 }, { 1.5f, 1213, 483 } };

/** Wheel step for a Bell band's Q: twice the Q parameter's nice step. */
constexpr float bellWheelStep = 0.2f / 5.9f;

inline std::unique_ptr<VellDisplay> makeDisplay (const ScaleCase& c)
{
    auto display = std::make_unique<VellDisplay> (bellWheelStep);
    display->scale = c.scale;
    display->setBounds (0, 0, c.width, c.height);
    return display;
}

/** Normalised band frequency of f Hz (10 Hz .. 40 kHz, logarithmic). */
inline float normalisedFrequency (double hz)
{
    return (float) (std::log (hz / 10.0) / std::log (4000.0));
}

/** Normalised band gain of g dB on the ±18 dB parameter. */
inline float normalisedGain (double db)
{
    return (float) (0.5 + db / 36.0);
}

/** Writes a band as the editor's refresh would (values, no flags). */
inline void setBand (VellDisplay& d, int i, bool active, double hz, double db, bool selected = false, int type = 1)
{
    auto& st = d.bandState;
    st.active[(size_t) i].value = active;
    st.frequency[(size_t) i].value = normalisedFrequency (hz);
    st.gain[(size_t) i].value = normalisedGain (db);
    st.selected[(size_t) i].value = selected;
    st.type[(size_t) i].value = type;
    d.layoutDirty = true;
}

inline void clearFlags (VellDisplay& d)
{
    auto& st = d.bandState;
    for (int i = 0; i < VellDisplay::numHandles; ++i)
    {
        const auto u = (size_t) i;
        st.active[u].changed = st.selected[u].changed = st.frequency[u].changed = st.gain[u].changed = false;
        st.q[u].changed = st.ratio[u].changed = st.dynMode[u].changed = st.split[u].changed = st.type[u].changed = false;
    }
}

inline juce::MouseEvent mouseEvent (VellDisplay& d, juce::Point<float> pos, juce::ModifierKeys mods,
                                    juce::Point<float> downPos, int clicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &d, &d, now, downPos,
                             now, clicks, dragged);
}

/** Records every listener call as a line of text. */
struct RecordingListener : VellDisplay::Listener
{
    std::vector<std::string> calls;

    void bandsChanged (VellDisplay*) override { calls.push_back ("bands"); }
    void displayMouseDown (VellDisplay*) override { calls.push_back ("down"); }
    void displayMouseUp (VellDisplay*) override { calls.push_back ("up"); }
    void bandUndoPointRequested (int h) override { calls.push_back ("undo " + std::to_string (h)); }
    void displayPopupMenuRequested (VellDisplay*, const juce::MouseEvent&) override { calls.push_back ("popup"); }
    void eqRangeChanged (VellDisplay*, int r) override { calls.push_back ("eqRange " + std::to_string (r)); }
    void fftRangeChanged (VellDisplay*, int f) override { calls.push_back ("fftRange " + std::to_string (f)); }

    int count (const std::string& call) const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c == call ? 1 : 0;
        return n;
    }
};

/** The argb of an image's pixel. */
inline juce::uint32 pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}
} // namespace DisplayTest
