// The lane form of runParallelBiquads for two-channel sections. Included by
// BiquadLanes.cpp once per instruction set, inside a namespace that defines
// the vector type V, `sectionsPerVector` (how many sections share a vector,
// each taking two neighbouring lanes), the Weighter (the side-chain
// weighting, one frame at a time) and the helpers used here. Products
// must round as in processBiquad, so no multiply and add may fuse.

/** One vector of sections: sections first … first + sectionsPerVector − 1
    of a call, each in two neighbouring lanes. Lanes beyond the call's
    sections run a silent section whose output and state go to spare. */
struct LaneGroup
{
    V b0, b1, b2, a1, a2, scale;
    V x1, x2, y1, y2;
    double* out[sectionsPerVector];
    double* state[4][sectionsPerVector];

    VELL_LANES_INLINE void load (StereoBiquad* const* sections, double* const* outputs, const double* scales,
                                 int numSections, int first, double* spare) noexcept
    {
        static constexpr double silence[2] = { 0.0, 0.0 };
        const double* c[6][sectionsPerVector];
        const double* s[4][sectionsPerVector];
        for (int j = 0; j < sectionsPerVector; ++j)
        {
            const int k = first + j;
            StereoBiquad* section = k < numSections ? sections[k] : nullptr;
            c[0][j] = section != nullptr ? &section->b0 : silence;
            c[1][j] = section != nullptr ? &section->b1 : silence;
            c[2][j] = section != nullptr ? &section->b2 : silence;
            c[3][j] = section != nullptr ? &section->a1 : silence;
            c[4][j] = section != nullptr ? &section->a2 : silence;
            c[5][j] = section != nullptr ? &scales[k] : silence;
            s[0][j] = section != nullptr ? section->x1 : silence;
            s[1][j] = section != nullptr ? section->x2 : silence;
            s[2][j] = section != nullptr ? section->y1 : silence;
            s[3][j] = section != nullptr ? section->y2 : silence;
            out[j] = section != nullptr ? outputs[k] : spare;
            state[0][j] = section != nullptr ? section->x1 : spare;
            state[1][j] = section != nullptr ? section->x2 : spare;
            state[2][j] = section != nullptr ? section->y1 : spare;
            state[3][j] = section != nullptr ? section->y2 : spare;
        }
        b0 = spread (c[0]); b1 = spread (c[1]); b2 = spread (c[2]);
        a1 = spread (c[3]); a2 = spread (c[4]); scale = spread (c[5]);
        x1 = pairs (s[0]); x2 = pairs (s[1]);
        y1 = pairs (s[2]); y2 = pairs (s[3]);
    }

    /** processBiquad's step on input x with input history xPrev, xPrev2 (the
        newest output's feedback last); gives the scaled outputs. */
    V advance (V x, V xPrev, V xPrev2) noexcept
    {
        V y = add (mul (b0, x), mul (b1, xPrev));
        y = add (y, mul (b2, xPrev2));
        y = add (y, mul (a2, y2));
        y = add (y, mul (a1, y1));
        y2 = y1; y1 = y;
        return mul (y, scale);
    }

    /** advance, with the outputs stored as frame i. */
    void step (V x, V xPrev, V xPrev2, int i) noexcept { storePairs (advance (x, xPrev, xPrev2), out, 2 * i); }

    void store() const noexcept
    {
        storePairs (x1, state[0], 0);
        storePairs (x2, state[1], 0);
        storePairs (y1, state[2], 0);
        storePairs (y2, state[3], 0);
    }
};

/** The sections' shared input, frame by frame, spread over a vector. With
    weighting, the weighting runs a few frames ahead through a small buffer:
    its recursion and a weighted frame's path into the sections then overlap
    the sections' own recursion instead of adding to it. */
template <bool Weighted>
struct SharedInput
{
    static constexpr int lead = 4;
    const double* input;
    int count;
    SideChainWeighting<2>* weighting;
    double* weighted; // maxChunkFrames frames, 16-byte aligned
    Weighter weighter;

    SharedInput (const double* in, int n, SideChainWeighting<2>* w, double* buffer) noexcept
        : input (in), count (n), weighting (w), weighted (buffer)
    {
        if constexpr (Weighted)
        {
            weighter.load (*weighting);
            for (int j = 0; j < count && j < lead; ++j)
                _mm_store_pd (weighted + 2 * j, weighter.stepFrame (input + 2 * j));
        }
    }

    V frame (int i) noexcept
    {
        if constexpr (Weighted)
        {
            if (i + lead < count)
                _mm_store_pd (weighted + 2 * (i + lead), weighter.stepFrame (input + 2 * (i + lead)));
            return spreadFrame (_mm_load_pd (weighted + 2 * i));
        }
        else
        {
            return spreadFrame (_mm_loadu_pd (input + 2 * i));
        }
    }

    void finish() noexcept
    {
        if constexpr (Weighted)
            weighter.store (*weighting);
    }
};

/** Vectors (1..4) vectors of sectionsPerVector sections each. */
template <int Vectors, bool Weighted>
void parallelLanes (StereoBiquad* const* sections, double* const* outputs, const double* scales, int numSections,
                    const double* input, int count, SideChainWeighting<2>* weighting) noexcept
{
    alignas (64) double spare[maxChunkFrames * 2];
    alignas (16) double weighted[maxChunkFrames * 2];
    LaneGroup g[Vectors];
    for (int v = 0; v < Vectors; ++v)
        g[v].load (sections, outputs, scales, numSections, v * sectionsPerVector, spare);
    SharedInput<Weighted> shared (input, count, weighting, weighted);

    // Each section starts from the input history it stored; after two frames
    // all of them hold the shared input's, so one copy serves them all and
    // fewer registers are taken.
    int i = 0;
    for (; i < count && i < 2; ++i)
    {
        const V x = shared.frame (i);
        for (auto& group : g)
        {
            group.step (x, group.x1, group.x2, i);
            group.x2 = group.x1; group.x1 = x;
        }
    }
    if (i < count)
    {
        V in1 = g[0].x1, in2 = g[0].x2;
        for (; i < count; ++i)
        {
            const V x = shared.frame (i);
            for (auto& group : g)
                group.step (x, in1, in2, i);
            in2 = in1; in1 = x;
        }
        for (auto& group : g)
        {
            group.x1 = in1; group.x2 = in2;
        }
    }
    shared.finish();
    for (const auto& group : g)
        group.store();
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
