#pragma once

#include "ArtKit.h"

#include <array>
#include <functional>
#include <vector>

namespace artgen
{
// One design of the skin: its stem, its size at 100, 125 and 150 %, how it is
// cut (for the contact sheet), and the function that draws it at one scale
// into an image of exactly that size.
struct Design
{
    enum class Kind { single, strip, sheet, threeSlice, nineSlice };

    const char* stem;
    int width[3];
    int height[3];
    Kind kind;
    std::function<Image (const Scale&, int w, int h)> draw;
};

inline constexpr float scales[3] = { 1.0f, 1.25f, 1.5f };
inline constexpr const char* scaleNames[3] = { "100", "125", "150" };

// Every design, in a fixed order.
const std::vector<Design>& allDesigns();

// The angle of knob frame i of 150, in radians clockwise from straight up:
// -134 degrees at frame 0, 0 at frame 75, +134 degrees at frame 149.
float knobFrameAngle (int frame);

// Draws the contact sheet of the given images (one per design and scale, in
// the order of allDesigns()); `font` draws its labels and may be invalid.
Image makeContactSheet (const std::vector<std::array<Image, 3>>& images, juce::Typeface::Ptr font);

// A vector outline compiled into the program as path data (JUCE's path
// serialisation): resources/paths/<name>.bin.
struct Outline
{
    const char* name;
    juce::MemoryBlock data;
};

// The mouse picture and the logo of the settings page.
std::vector<Outline> allOutlines();

// Mock-ups of the editor's face at 100, 125 and 150 % built from the images,
// for judging the skin as a whole.
std::array<Image, 3> makeMockups (const std::vector<std::array<Image, 3>>& images, juce::Typeface::Ptr regular,
                                  juce::Typeface::Ptr bold);

std::array<Image, 2> makeStretchedMockups (const std::vector<std::array<Image, 3>>& images, juce::Typeface::Ptr regular,
                                           juce::Typeface::Ptr bold);

} // namespace artgen
