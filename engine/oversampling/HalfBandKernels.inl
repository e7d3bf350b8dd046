// Kernel loops shared by every instruction set: included by
// HalfBandKernels.cpp once per set, after it has defined
//   groupOutputs: how many neighbouring outputs one pass computes, and
//   dotLanes<C> (a, b, taps, lanes): for those outputs at once (output j's
//     frames start C·(groupOutputs − 1 − j) doubles after b), the sums of the
//     even and of the odd lanes of the dot product of taps·C doubles, so that
//     every tap and most history values are loaded once for the group.

template <int C>
inline void emitOutput (int k, const double* lanes, double centre, const double* mid,
                        double* output, bool interpolating) noexcept
{
    if (C == 2)
    {
        if (interpolating)
        {
            output[4 * k + 0] = centre * mid[0];
            output[4 * k + 1] = centre * mid[C - 1];
            output[4 * k + 2] = lanes[0];
            output[4 * k + 3] = lanes[1];
        }
        else
        {
            output[2 * k + 0] = lanes[0] + centre * mid[0];
            output[2 * k + 1] = lanes[1] + centre * mid[C - 1];
        }
    }
    else
    {
        const double sum = lanes[0] + lanes[1];
        if (interpolating)
        {
            output[2 * k] = centre * mid[0];
            output[2 * k + 1] = sum;
        }
        else
            output[k] = sum + centre * mid[0];
    }
}

template <int C>
void branchOutputsImpl (const double* taps, int len, const double* hist, int newest, int n,
                        double centre, int centreOffset, const double* centreHist,
                        double* output, bool interpolating) noexcept
{
    // Always in whole groups, the surplus outputs of the last group being
    // dropped: every output is summed in the same order whatever the call
    // sizes, so splitting a stream differently gives identical samples.
    constexpr int g = groupOutputs;
    for (int k = 0; k < n; k += g)
    {
        double lanes[g][2];
        dotLanes<C> (taps, hist + (newest - k - (g - 1)) * C, len, lanes);
        for (int j = 0; j < g && k + j < n; ++j)
            emitOutput<C> (k + j, lanes[j], centre, centreHist + (newest - k - j + centreOffset) * C,
                           output, interpolating);
    }
}

void branchOutputsMono (const double* taps, int len, const double* hist, int newest, int n,
                        double centre, int centreOffset, const double* centreHist,
                        double* output, bool interpolating) noexcept
{
    branchOutputsImpl<1> (taps, len, hist, newest, n, centre, centreOffset, centreHist, output, interpolating);
}

void branchOutputsStereo (const double* taps, int len, const double* hist, int newest, int n,
                          double centre, int centreOffset, const double* centreHist,
                          double* output, bool interpolating) noexcept
{
    branchOutputsImpl<2> (taps, len, hist, newest, n, centre, centreOffset, centreHist, output, interpolating);
}
