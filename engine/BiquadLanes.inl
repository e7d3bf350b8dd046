// The lane form of runParallelBiquads for two-channel sections. Included by
// BiquadLanes.cpp once per instruction set, inside a namespace that defines
// the vector type V, `sectionsPerVector` (how many sections share a vector,
// each taking two neighbouring lanes), the Weighter (the side-chain
// weighting, one frame at a time) and the helpers used here. Products
// must round as in processBiquad, so no multiply and add may fuse.

/** Vectors (1..4) vectors of sectionsPerVector sections each; lanes beyond
    numSections run a silent section whose output goes nowhere. Weighted:
    each frame is weighted first, in the same loop, so the weighting's
    recursion overlaps the sections' instead of running ahead of them. */
template <int Vectors, bool Weighted>
void parallelLanes (StereoBiquad* const* sections, double* const* outputs, const double* scales, int numSections,
                    const double* input, int count, SideChainWeighting<2>* weighting) noexcept
{
    constexpr int width = sectionsPerVector;
    static constexpr double silence[2] = { 0.0, 0.0 };
    alignas (64) double spare[maxChunkFrames * 2];
    double* out[Vectors * width];
    double* state[4][Vectors * width];

    V b0[Vectors], b1[Vectors], b2[Vectors], a1[Vectors], a2[Vectors], scale[Vectors];
    V x1[Vectors], x2[Vectors], y1[Vectors], y2[Vectors];
    for (int v = 0; v < Vectors; ++v)
    {
        double c[6][width];
        const double* s[4][width];
        for (int j = 0; j < width; ++j)
        {
            const int k = v * width + j;
            StereoBiquad* section = k < numSections ? sections[k] : nullptr;
            c[0][j] = section != nullptr ? section->b0 : 0.0;
            c[1][j] = section != nullptr ? section->b1 : 0.0;
            c[2][j] = section != nullptr ? section->b2 : 0.0;
            c[3][j] = section != nullptr ? section->a1 : 0.0;
            c[4][j] = section != nullptr ? section->a2 : 0.0;
            c[5][j] = section != nullptr ? scales[k] : 0.0;
            s[0][j] = section != nullptr ? section->x1 : silence;
            s[1][j] = section != nullptr ? section->x2 : silence;
            s[2][j] = section != nullptr ? section->y1 : silence;
            s[3][j] = section != nullptr ? section->y2 : silence;
            out[k] = section != nullptr ? outputs[k] : spare;
            state[0][k] = section != nullptr ? section->x1 : spare;
            state[1][k] = section != nullptr ? section->x2 : spare;
            state[2][k] = section != nullptr ? section->y1 : spare;
            state[3][k] = section != nullptr ? section->y2 : spare;
        }
        b0[v] = spread (c[0]); b1[v] = spread (c[1]); b2[v] = spread (c[2]);
        a1[v] = spread (c[3]); a2[v] = spread (c[4]); scale[v] = spread (c[5]);
        x1[v] = pairs (s[0]); x2[v] = pairs (s[1]);
        y1[v] = pairs (s[2]); y2[v] = pairs (s[3]);
    }

    // The weighting runs a few frames ahead of the sections, through a small
    // buffer: its recursion and a weighted frame's path into the sections
    // then overlap the sections' own recursion instead of adding to it.
    constexpr int lead = 4;
    alignas (16) double weighted[maxChunkFrames * 2];
    Weighter weighter;
    if constexpr (Weighted)
    {
        weighter.load (*weighting);
        for (int j = 0; j < count && j < lead; ++j)
            _mm_store_pd (weighted + 2 * j, weighter.stepFrame (input + 2 * j));
    }
    const double* source = Weighted ? weighted : input;
    auto frame = [&] (int i) noexcept
    {
        if constexpr (Weighted)
            if (i + lead < count)
                _mm_store_pd (weighted + 2 * (i + lead), weighter.stepFrame (input + 2 * (i + lead)));
        return spreadFrame (_mm_loadu_pd (source + 2 * i));
    };

    // processBiquad's order: the newest output's feedback last.
    auto step = [&] (int v, V x, V xPrev, V xPrev2) noexcept
    {
        V y = add (mul (b0[v], x), mul (b1[v], xPrev));
        y = add (y, mul (b2[v], xPrev2));
        y = add (y, mul (a2[v], y2[v]));
        y = add (y, mul (a1[v], y1[v]));
        y2[v] = y1[v]; y1[v] = y;
        return y;
    };
    // Each section starts from the input history it stored; after two frames
    // all of them hold the shared input's, so one copy serves them all and
    // fewer registers are taken.
    int i = 0;
    for (; i < count && i < 2; ++i)
    {
        const V x = frame (i);
        for (int v = 0; v < Vectors; ++v)
        {
            storePairs (mul (step (v, x, x1[v], x2[v]), scale[v]), out + v * width, 2 * i);
            x2[v] = x1[v]; x1[v] = x;
        }
    }
    if (i < count)
    {
        V in1 = x1[0], in2 = x2[0];
        for (; i < count; ++i)
        {
            const V x = frame (i);
            for (int v = 0; v < Vectors; ++v)
                storePairs (mul (step (v, x, in1, in2), scale[v]), out + v * width, 2 * i);
            in2 = in1; in1 = x;
        }
        for (int v = 0; v < Vectors; ++v)
        {
            x1[v] = in1; x2[v] = in2;
        }
    }
    if constexpr (Weighted)
        weighter.store (*weighting);

    for (int v = 0; v < Vectors; ++v)
    {
        storePairs (x1[v], state[0] + v * width, 0);
        storePairs (x2[v], state[1] + v * width, 0);
        storePairs (y1[v], state[2] + v * width, 0);
        storePairs (y2[v], state[3] + v * width, 0);
    }
}

template <bool Weighted>
void runParallel (StereoBiquad* const* sections, double* const* outputs, const double* scales, int numSections,
                  const double* input, int count, SideChainWeighting<2>* weighting) noexcept
{
    switch ((numSections + sectionsPerVector - 1) / sectionsPerVector)
    {
        case 1: parallelLanes<1, Weighted> (sections, outputs, scales, numSections, input, count, weighting); break;
        case 2: parallelLanes<2, Weighted> (sections, outputs, scales, numSections, input, count, weighting); break;
        case 3: parallelLanes<3, Weighted> (sections, outputs, scales, numSections, input, count, weighting); break;
        case 4: parallelLanes<4, Weighted> (sections, outputs, scales, numSections, input, count, weighting); break;
        default: break;
    }
}

/** Picks the vector count for numSections (1..4) sections. */
inline void runParallel (StereoBiquad* const* sections, double* const* outputs, const double* scales, int numSections,
                         const double* input, int count, SideChainWeighting<2>* weighting) noexcept
{
    if (weighting != nullptr)
        runParallel<true> (sections, outputs, scales, numSections, input, count, weighting);
    else
        runParallel<false> (sections, outputs, scales, numSections, input, count, weighting);
}
