/*
 * Checks that the band and pass-filter designs take their settings from the parameters' processing
 * values, and that designing allocates no heap memory. The fixture builds a parameter manager and
 * sets plain values through `toNormalised`. Each test then reads the settings and checks which
 * processing change flags the read left set. Band and pass-filter reads clear the flags of what
 * they read, except band type.
 */
#include "processor/BandDesign.h"
#include "processor/ParameterTable.h"
#include "processor/PassFilterDesign.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct ParametersFixture : ::testing::Test
{
    std::unique_ptr<ParamManager> params = createParamManager();

    Parameter& param (int index) { return params->getParameter (index); }
    // Stores the normalised form of the plain value, so any step or rounding the parameter applies
    // shows up when it is read back.
    void set (int index, double plain) { param (index).setValue (true, param (index).toNormalised (plain)); }
    // True while the parameter's processing change flag is still set.
    bool pending (int index) { return param (index).hasChanged (ParameterChangeMask::processing); }
};
} // namespace

TEST_F (ParametersFixture, BandSettingsComeFromTheProcessingValues)
{
    set (bandParam (1, paramBandFrequency), 2612.3); // shown as 2600
    set (bandParam (1, paramBandGain), 6.04);        // one digit: 6.0 dB
    set (bandParam (1, paramBandThreshold), -20.0);
    set (bandParam (1, paramBandType), bandTypeHighShelf);

    const auto s = readBandSettings (*params, 1);
    EXPECT_DOUBLE_EQ (s.frequencyHz, 2600.0);
    // Q is never set here, so 0.60 is band 1's default.
    EXPECT_NEAR (s.q, 0.60, 1e-12);
    EXPECT_EQ (s.type, bandTypeHighShelf);
    // 6.04 reads as 6.0 dB, so the gain is 10^(6/20), about 1.995.
    EXPECT_NEAR (s.linearGain, std::pow (10.0, 6.0 / 20.0), 1e-12);
    // A threshold of -20 dB gives 10^(-20/20) = 0.1.
    EXPECT_NEAR (s.linearThreshold, 0.1, 1e-12);

    // Reading clears the flag even of Q, which was never set, so it clears every value it takes.
    for (int offset : { paramBandFrequency, paramBandQ, paramBandGain, paramBandThreshold })
        EXPECT_FALSE (pending (bandParam (1, offset))) << offset;
    // The type's flag stays set after the read.
    EXPECT_TRUE (pending (bandParam (1, paramBandType)));
    EXPECT_TRUE (pending (bandParam (2, paramBandGain))); // other bands untouched
}

TEST_F (ParametersFixture, PassFilterSettingsComeFromTheSixParameters)
{
    set (paramHpActive, 1.0);
    set (paramHpType, passSlope72);
    set (paramLpFrequency, 12345.0); // shown as 12300

    const auto s = readPassFilterSettings (*params);
    EXPECT_TRUE (s.highPassActive);
    EXPECT_EQ (s.highPassSlope, passSlope72);
    // Never set here, so this and the low-pass fields below hold their defaults.
    EXPECT_DOUBLE_EQ (s.highPassHz, 15.0);
    EXPECT_FALSE (s.lowPassActive);
    EXPECT_EQ (s.lowPassSlope, passSlope24);
    EXPECT_DOUBLE_EQ (s.lowPassHz, 12300.0);

    for (int index : { paramHpActive, paramHpFrequency, paramHpType, paramLpActive, paramLpFrequency, paramLpType })
        EXPECT_FALSE (pending (index)) << index;
}

TEST_F (ParametersFixture, DesigningAllocatesNothing)
{
    vell::StereoEngine stereo;
    vell::MonoEngine mono;
    stereo.settings.quality = mono.settings.quality = qualityPrecise;
    stereo.prepare (48000.0);
    mono.prepare (48000.0);
    // One record per band for each engine: row 0 for stereo, row 1 for mono.
    BandRecord records[2][4];

    set (paramHpActive, 1.0);
    set (paramLpActive, 1.0);

    long allocations = 0;
    // The list returns to slopes already designed, so going back to an earlier design is counted
    // too.
    for (int slope : { passSlope6, passSlope24, passSlope72, passSlope12, passSlope72 })
    {
        set (paramHpType, slope);
        set (paramLpType, slope);
        {
            // Only the reads and designs are counted, not the `set` calls before them.
            ScopedAllocationCounter counter;
            const auto s = readPassFilterSettings (*params);
            applyPassFilterDesign (stereo, s);
            applyPassFilterDesign (mono, s);
            for (int b = 0; b < 4; ++b)
            {
                const auto band = readBandSettings (*params, b);
                applyBandDesign (stereo, records[0][b], b, band);
                applyBandDesign (mono, records[1][b], b, band);
            }
            allocations += counter.count();
        }
    }
    EXPECT_EQ (allocations, 0);

    // The counter does see allocations, and their release.
    ScopedAllocationCounter counter;
    void* probe = ::operator new (16);
    ::operator delete (probe);
    // One allocation and one release make 2.
    EXPECT_EQ (counter.count(), 2);
}
