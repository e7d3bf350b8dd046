#pragma once

/** Position of a parameter in the product's list: the one vocabulary by which
    the host, the dispatcher, presets, A/B states, undo records, the state
    chunk and the editor address a parameter.

    Band b (0..3) occupies paramsPerBand * b + offset, the offsets being the
    first twelve names below; use bandParam() to address them. */
enum ParamIndex : int
{
    paramBandSelected = 0,
    paramBandActive = 1,
    paramBandGain = 2,
    paramBandQ = 3,
    paramBandFrequency = 4,
    paramBandType = 5,
    paramBandDynMode = 6,
    paramBandThreshold = 7,
    paramBandRatio = 8,
    paramBandSplit = 9,
    paramBandAttack = 10,
    paramBandRelease = 11,

    paramHpSelected = 48,
    paramHpActive = 49,
    paramHpFrequency = 50,
    paramHpType = 51,
    paramLpSelected = 52,
    paramLpActive = 53,
    paramLpFrequency = 54,
    paramLpType = 55,

    paramWideGain = 56,
    paramWideDynActive = 57,
    paramWideThreshold = 58,
    paramWideRatio = 59,
    paramWideAttack = 60,
    paramWideRelease = 61,

    paramBypass = 62,
    paramDelta = 63,
    paramDryMix = 64,
    paramOutputGain = 65,
    paramEqAutoGain = 66,
    paramQuality = 67,
    paramChannels = 68,
    paramAnalyserMode = 69,
    paramDisplayEqRange = 70,
    paramDisplayFftFloor = 71,
    paramSideChainMode = 72,

    paramCount = 73
};

constexpr int numParamBands = 4;
constexpr int paramsPerBand = 12;

/** The index of a band parameter: band 0..3, offset paramBandSelected..paramBandRelease. */
constexpr int bandParam (int band, int offset) noexcept { return paramsPerBand * band + offset; }

/** The band 0..3 of a band parameter index, or -1 outside the band blocks. */
constexpr int bandOfParam (int index) noexcept
{
    return (index >= 0 && index < paramsPerBand * numParamBands) ? index / paramsPerBand : -1;
}

/** Values of the discrete parameters. */
enum BandType : int { bandTypeLowShelf = 0, bandTypeBell = 1, bandTypeHighShelf = 2 };
enum BandDynMode : int { bandDynOff = 0, bandDynOn = 1, bandDynSticky = 2 };
enum PassSlope : int { passSlope6 = 0, passSlope12 = 1, passSlope24 = 2, passSlope72 = 3 };
enum QualityMode : int { qualityEco = 0, qualityLegacy = 1, qualityPrecise = 2 };
enum SideChainMode : int { sideChainInternal = 0, sideChainExternal = 1, sideChainInternalFlat = 2 };
