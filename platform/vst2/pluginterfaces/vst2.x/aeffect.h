// VST2 interface declarations for the JUCE wrapper, taken from Debian's
// clean-room FST headers. FST leaves the speaker list of a speaker arrangement
// without a size; JUCE computes allocation sizes from sizeof() of that struct
// assuming room for eight speakers, so we give the struct its proper size here.
//
// JUCE's hosting code forward-declares `struct AEffect` before including this
// header; FST names the effect struct _fstEffect and only typedefs AEffect to
// it, which clashes. Naming the struct itself AEffect makes both agree.
#pragma once

#define VstSpeakerArrangement FstUnsizedSpeakerArrangement
#define _fstEffect AEffect
#include <pluginterfaces/fst/fst.h>
#undef _fstEffect
#undef VstSpeakerArrangement

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};
