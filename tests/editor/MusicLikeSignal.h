#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** A repeatable drum-and-bass-like test signal for the editor's scenes: a kick
    every half second, a bass line, a pad and a little noise, so the analyser
    and the dynamics have something realistic to show. */
class MusicLikeSignal
{
public:
    explicit MusicLikeSignal (double rate) : sampleRate (rate) {}

    float next()
    {
        const double t = (double) frame++ / sampleRate;
        const double beat = std::fmod (t, 0.5);
        const double kick = std::exp (-beat * 18.0) * std::sin (2.0 * M_PI * (50.0 + 80.0 * std::exp (-beat * 30.0)) * beat);
        const double bass = 0.25 * std::sin (2.0 * M_PI * 110.0 * t) * (0.6 + 0.4 * std::sin (2.0 * M_PI * 0.7 * t));
        const double pad = 0.06 * (std::sin (2.0 * M_PI * 440.0 * t) + std::sin (2.0 * M_PI * 659.3 * t)
                                   + 0.5 * std::sin (2.0 * M_PI * 2637.0 * t));
        noiseState = 0.97 * noiseState + 0.03 * (random.nextDouble() * 2.0 - 1.0);
        const double hiss = 0.04 * (random.nextDouble() * 2.0 - 1.0) + 0.5 * noiseState;
        return (float) (0.35 * (0.8 * kick + bass + pad + hiss));
    }

private:
    double sampleRate;
    juce::Random random { 7 };
    double noiseState = 0.0;
    juce::int64 frame = 0;
};
