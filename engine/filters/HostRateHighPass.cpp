/*
 * Filters a mono or stereo chunk in place, but only when chainQuality is 0. Both overloads forward
 * to one template that picks a path from filter.kind: a first-order section run channel by channel
 * with its state carried to the next chunk, or a cascade of biquad sections. Any other kind leaves
 * the chunk unchanged.
 */
#include "engine/filters/HostRateHighPass.h"

namespace vell
{

namespace
{
template <typename Section>
void runHighPass (HighPassFilter<Section>& filter, AudioChunk<Section::channels>& chunk, int32_t chainQuality) noexcept
{
    constexpr int channels = Section::channels;
    if (chainQuality != 0)
        return;

    // The count is clamped to 0..maxChunkFrames, so a negative count does no work and a larger one
    // filters only maxChunkFrames frames.
    const int n = chunk.count < 0 ? 0 : (chunk.count > maxChunkFrames ? maxChunkFrames : chunk.count);
    switch (filter.kind.load (std::memory_order_relaxed))
    {
        case passFilterSingle:
        {
            auto& s = filter.single;
            for (int c = 0; c < channels; ++c)
            {
                // The state lives in locals and is written back afterwards, so the next chunk
                // continues the recursion.
                double x1 = s.x1[c], y1 = s.y1[c];
                for (int i = 0; i < n; ++i)
                {
                    // Samples are interleaved: frame i of channel c sits at i·channels + c.
                    double& sample = chunk.samples[i * channels + c];
                    const double y = s.b0 * sample + s.b1 * x1 + s.a1 * y1;
                    x1 = sample;
                    y1 = y;
                    sample = y;
                }
                s.x1[c] = x1;
                s.y1[c] = y1;
            }
            break;
        }
        case passFilterCascade:
        {
            const int count = filter.sections.size();
            for (int k = 0; k < count; ++k)
                processBiquad (filter.sections[k], chunk.samples, n);
            break;
        }
        default:
            break;
    }
}
} // namespace

void processHighPass (HighPassFilter<Biquad>& filter, MonoChunk& chunk, int32_t chainQuality) noexcept
{
    runHighPass (filter, chunk, chainQuality);
}

void processHighPass (HighPassFilter<StereoBiquad>& filter, StereoChunk& chunk, int32_t chainQuality) noexcept
{
    runHighPass (filter, chunk, chainQuality);
}

} // namespace vell
