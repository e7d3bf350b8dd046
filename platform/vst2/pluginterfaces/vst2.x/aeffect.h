// VST2 interface declarations for the JUCE wrapper, taken from Debian's
// clean-room FST headers. FST leaves the speaker list of a speaker arrangement
// without a size; JUCE computes allocation sizes from sizeof() of that struct
// assuming room for eight speakers, so we give the struct its proper size here.
#pragma once

#define VstSpeakerArrangement FstUnsizedSpeakerArrangement
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};
