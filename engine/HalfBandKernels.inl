// Kernel loops shared by every instruction set: included by
// HalfBandKernels.cpp once per set, after it has defined dotLanes() (sums of
// the even and the odd lanes of a dot product of len·C doubles).

template <int C>
void branchOutputsImpl (const double* taps, int len, const double* hist, int newest, int n,
                        double centre, int centreOffset, const double* centreHist,
                        double* output, bool interpolating) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        const int p = newest - k;
        double lanes[2];
        dotLanes (taps, hist + p * C, len * C, lanes);
        const double* mid = centreHist + (p + centreOffset) * C;

        if (C == 2)
        {
            if (interpolating)
            {
                output[4 * k + 0] = centre * mid[0];
                output[4 * k + 1] = centre * mid[1];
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
