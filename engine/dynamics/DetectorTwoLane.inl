// The two-lane detector of BandDetector<2>::process: both channels of one
// detector in the two lanes of a 128-bit vector. Included by BandDetector.cpp
// twice, for SSE2 and (inside a region built for AVX2, where no multiply and
// add may fuse) with the three-operand AVX encoding, which needs no register
// copies around the two-operand SSE instructions; the operations and so the
// results are the same.

inline __m128d smoothStep2 (__m128d u) noexcept
{
    // The branches of smoothStep as a clamp: a not-a-number lane becomes 0
    // (max returns its second operand then), and the polynomial is exactly
    // 0 at 0 and 1 at 1, so both forms give the same bits.
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd (1.0);
    u = _mm_min_pd (_mm_max_pd (u, zero), one);
    const __m128d u2 = _mm_mul_pd (u, u);
    const __m128d low = _mm_sub_pd (_mm_set1_pd (35.0), _mm_mul_pd (_mm_set1_pd (84.0), u));
    const __m128d high = _mm_sub_pd (_mm_set1_pd (70.0), _mm_mul_pd (_mm_set1_pd (20.0), u));
    return _mm_mul_pd (_mm_mul_pd (u2, u2), _mm_add_pd (low, _mm_mul_pd (u2, high)));
}

/** Whether a/b > limit may hold in some lane, decided without dividing:
    false only where b is positive and a lies at or below b·limit (the caller
    passes limits a little below the real one when the product rounds). */
inline bool mayExceed (__m128d a, __m128d b, __m128d limit) noexcept
{
    const __m128d below = _mm_and_pd (_mm_cmpgt_pd (b, _mm_setzero_pd()),
                                      _mm_cmple_pd (a, _mm_mul_pd (b, limit)));
    return _mm_movemask_pd (below) != 3;
}

/** Whether a/b > limit holds in both lanes, decided without dividing: b
    positive and a above b·limit (limits chosen a little above the real one
    where the product rounds). */
inline bool surelyExceeds (__m128d a, __m128d b, __m128d limit) noexcept
{
    const __m128d above = _mm_and_pd (_mm_cmpgt_pd (b, _mm_setzero_pd()),
                                      _mm_cmpgt_pd (a, _mm_mul_pd (b, limit)));
    return _mm_movemask_pd (above) == 3;
}

/** RatioCurve::tablePart on both lanes, with its operations. */
inline __m128d tablePart2 (const double* c, __m128d x) noexcept
{
    auto pair = [x, c] (int i) { return _mm_add_pd (_mm_set1_pd (c[i]), _mm_mul_pd (_mm_set1_pd (c[i + 1]), x)); };
    const __m128d x2 = _mm_mul_pd (x, x);
    const __m128d low = _mm_add_pd (pair (2), _mm_mul_pd (pair (4), x2));
    const __m128d high = _mm_add_pd (pair (6), _mm_mul_pd (pair (8), x2));
    return _mm_add_pd (low, _mm_mul_pd (high, _mm_mul_pd (x2, x2)));
}

/** RatioCurve::eval for both lanes. Where both levels fall in the same
    region of the curve (the usual case: the channels of a pair move
    together) that region's formula runs once for both, with the same
    operations as RatioCurve::eval; otherwise each lane is evaluated alone.
    Every region has its vector form: a loud signal sits in the range limit
    for long stretches, and two scalar evaluations per frame there cost more
    than the rest of the gain computer. */
inline __m128d evalCurve (const RatioCurve& curve, __m128d level, double inverseThreshold) noexcept
{
    const __m128d x = _mm_mul_pd (level, _mm_set1_pd (inverseThreshold));
    const __m128d one = _mm_set1_pd (1.0);
    if (curve.infinite == 0)
    {
        const int inKnee = _mm_movemask_pd (_mm_cmplt_pd (x, _mm_set1_pd (curve.kneeEnd)));
        if (inKnee == 3)
            return _mm_add_pd (one, _mm_mul_pd (_mm_mul_pd (x, x), _mm_add_pd (_mm_set1_pd (curve.kneeA),
                                                                             _mm_mul_pd (_mm_set1_pd (curve.kneeB), x))));
        if (inKnee == 0)
        {
            const int inRange = _mm_movemask_pd (_mm_cmpge_pd (x, _mm_set1_pd (curve.rangeStart)));
            if (inRange == 3)
            {
                const int beforeEnd = _mm_movemask_pd (_mm_cmplt_pd (x, _mm_set1_pd (curve.rangeEnd)));
                if (beforeEnd == 0)
                    return _mm_set1_pd (curve.rangeGain);
                if (beforeEnd == 3)
                {
                    const __m128d d = _mm_sub_pd (x, _mm_set1_pd (curve.rangeEnd));
                    const __m128d d2 = _mm_mul_pd (d, d);
                    const __m128d blend = _mm_mul_pd (_mm_mul_pd (_mm_mul_pd (_mm_set1_pd (curve.rangeCoef), d2), d2), d2);
                    return _mm_add_pd (_mm_set1_pd (curve.rangeGain), blend);
                }
            }
            else if (inRange == 0)
            {
                const double* c = RatioCurveTable[curve.row];
                const __m128d tableEnd = _mm_set1_pd (c[10]);
                const int inTable = _mm_movemask_pd (_mm_cmplt_pd (x, tableEnd));
                if (inTable == 3)
                {
                    return _mm_add_pd (tablePart2 (c, x), _mm_div_pd (_mm_set1_pd (c[1]), x));
                }
                if (inTable == 0 && _mm_movemask_pd (_mm_cmpge_pd (x, tableEnd)) == 3)
                {
                    const __m128d line = _mm_add_pd (_mm_set1_pd (curve.tableEndLevel),
                                                     _mm_mul_pd (_mm_sub_pd (x, tableEnd),
                                                                 _mm_set1_pd (curve.tableEndSlope)));
                    return _mm_div_pd (line, x);
                }
            }
        }
    }
    else
    {
        const __m128d start = _mm_set1_pd (curve.rangeStart);
        const int below = _mm_movemask_pd (_mm_cmplt_pd (x, start));
        if (below == 3)
            return one;
        if (below == 0)
        {
            const int inKnee = _mm_movemask_pd (_mm_cmplt_pd (x, _mm_set1_pd (curve.rangeEnd)));
            if (inKnee == 0)
                return _mm_div_pd (one, x);
            if (inKnee == 3)
            {
                const __m128d v = _mm_sub_pd (x, start);
                __m128d t = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (curve.kneeB), v), _mm_set1_pd (curve.kneeA));
                t = _mm_mul_pd (_mm_mul_pd (_mm_mul_pd (t, v), v), v);
                return _mm_add_pd (one, _mm_div_pd (t, x));
            }
        }
    }
    return _mm_set_pd (curve.eval (_mm_cvtsd_f64 (_mm_unpackhi_pd (level, level)), inverseThreshold),
                       curve.eval (_mm_cvtsd_f64 (level), inverseThreshold));
}

inline double laneSum (__m128d v) noexcept
{
    return 0.0 + _mm_cvtsd_f64 (v) + _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v));
}

/** The mean of smoothStep over both lanes of u. The ends are decided by a
    branch rather than computed: the recursions then do not wait for the
    division that formed u whenever the branch is predicted (falls, steady
    states and full attacks), which is most of the time. */
inline double meanSmoothStep (__m128d u) noexcept
{
    if (_mm_movemask_pd (_mm_cmpgt_pd (u, _mm_setzero_pd())) == 0)
        return 0.0;
    if (_mm_movemask_pd (_mm_cmpge_pd (u, _mm_set1_pd (1.0))) == 3)
        return 1.0;
    return laneSum (smoothStep2 (u)) * 0.5;
}

/** The two-channel detector with both channels in the two lanes of one
    vector: the same operations in the same order as the generic form, but
    all stages of a frame in one pass, so the recursions of the smoother, the
    average, the follower and the gain run side by side instead of one after
    the other. `passes` is handed the pass over frame i as a callable and runs
    it for i = 0..n + 1 in order; it may run other work between the passes
    (processLanes runs a pass of four more detectors before each). */
template <typename Passes>
inline void runTwoLane (BandDetector<2>& d, const AudioChunk<2>& input, AudioChunk<2>& level, AudioChunk<2>& gain,
                        double inverseThreshold, int n, Passes&& passes) noexcept
{
    auto& s = d.powerSmoother;
    const __m128d sb0 = _mm_set1_pd (s.b0), sb1 = _mm_set1_pd (s.b1), sb2 = _mm_set1_pd (s.b2),
                  sb3 = _mm_set1_pd (s.b3), sa1 = _mm_set1_pd (s.a1), sa2 = _mm_set1_pd (s.a2),
                  sa3 = _mm_set1_pd (s.a3);
    __m128d sx1 = _mm_loadu_pd (s.x1), sx2 = _mm_loadu_pd (s.x2), sx3 = _mm_loadu_pd (s.x3);
    __m128d sy1 = _mm_loadu_pd (s.y1), sy2 = _mm_loadu_pd (s.y2), sy3 = _mm_loadu_pd (s.y3);

    const bool programDependent = d.programRelease == 1;
    const __m128d ab0 = _mm_set1_pd (d.averageB0), ab1 = _mm_set1_pd (d.averageB1), aa1 = _mm_set1_pd (d.averageA1);
    __m128d ax1 = _mm_loadu_pd (d.averageX1), ay1 = _mm_loadu_pd (d.averageY1);

    const __m128d fb0 = _mm_set1_pd (d.followB0), fb1 = _mm_set1_pd (d.followB1), fa1 = _mm_set1_pd (d.followA1);
    __m128d fx1 = _mm_loadu_pd (d.followX1), fy1 = _mm_loadu_pd (d.followY1);

    const __m128d one = _mm_set1_pd (1.0), zero = _mm_setzero_pd();
    const __m128d tolerance = _mm_set1_pd (inverseRiseTolerance);
    const __m128d transient = _mm_set1_pd (transientPowerRatio);
    const __m128d inverseTransient = _mm_set1_pd (inverseTransientPowerRatio);
    const __m128d nearTransient = _mm_set1_pd (transientPowerRatio * 0.999);
    // Beyond this ratio the smooth step of the rise test is 1 on both channels.
    const __m128d clearRise = _mm_set1_pd (1.0 + 1.0001 / inverseRiseTolerance);
    const bool expands = d.curve.invRatio > 1.0;
    __m128d gx1 = _mm_loadu_pd (d.gainX1), gy1 = _mm_loadu_pd (d.gainY1);

    // Each pass runs the level of frame i, the target of frame i - 1 and the
    // gain of frame i - 2. The three are independent of one another, so the
    // processor overlaps the square root, the curve and its division and the
    // gain recursion of neighbouring frames instead of waiting for each
    // before it can start the next.
    __m128d nextTarget = zero, heldLevels = zero, heldFollowed = zero, heldAverage = zero;
    double nextRelease = 0.0;

    auto pass = [&] (int i) noexcept
    {
        const __m128d target = nextTarget;
        const double fRelease = nextRelease;
        const __m128d lastLevels = heldLevels, lastFollowed = heldFollowed, lastAverage = heldAverage;
        if (i < n)
        {
            // Power, smoothed by the Bessel low-pass.
            const __m128d x = _mm_loadu_pd (input.samples + 2 * i);
            const __m128d p = _mm_mul_pd (x, x);
            __m128d smoothed = _mm_add_pd (_mm_mul_pd (sb0, p), _mm_mul_pd (sb1, sx1));
            smoothed = _mm_add_pd (smoothed, _mm_mul_pd (sb2, sx2));
            smoothed = _mm_add_pd (smoothed, _mm_mul_pd (sb3, sx3));
            smoothed = _mm_add_pd (smoothed, _mm_mul_pd (sa3, sy3));
            smoothed = _mm_add_pd (smoothed, _mm_mul_pd (sa2, sy2));
            smoothed = _mm_add_pd (smoothed, _mm_mul_pd (sa1, sy1));
            sx3 = sx2; sx2 = sx1; sx1 = p;
            sy3 = sy2; sy2 = sy1; sy1 = smoothed;

            // The slow average the follower is compared with after transients.
            __m128d average = zero;
            if (programDependent)
            {
                average = _mm_add_pd (_mm_mul_pd (ab0, smoothed), _mm_mul_pd (ab1, ax1));
                average = _mm_add_pd (average, _mm_mul_pd (aa1, ay1));
                ax1 = smoothed;
                ay1 = average;
            }

            // Follower: a fall (or no change) on both channels leaves the
            // one-pole's output as it is (weight 0); see meanSmoothStep.
            __m128d followed = _mm_add_pd (_mm_mul_pd (fb0, smoothed), _mm_mul_pd (fb1, fx1));
            followed = _mm_add_pd (followed, _mm_mul_pd (fa1, fy1));
            // With a positive reference, p ≤ reference gives a quotient of at
            // most 1 and so weight 0: the division is needed only otherwise.
            if (surelyExceeds (smoothed, fy1, clearRise))
            {
                followed = smoothed; // weight 1 on both channels: the rise is taken at once
            }
            else if (mayExceed (smoothed, fy1, one))
            {
                const __m128d u = _mm_mul_pd (_mm_sub_pd (_mm_div_pd (smoothed, fy1), one), tolerance);
                const __m128d w = smoothStep2 (u);
                followed = _mm_add_pd (_mm_mul_pd (followed, _mm_sub_pd (one, w)), _mm_mul_pd (smoothed, w));
            }
            fx1 = smoothed;
            fy1 = followed;
            const __m128d levels = _mm_sqrt_pd (_mm_max_pd (followed, zero));
            _mm_storeu_pd (level.samples + 2 * i, levels);

            heldLevels = levels;
            heldFollowed = followed;
            heldAverage = average;
        }
        if (i >= 1 && i <= n)
        {
            // Gain computer and smoother.
            nextTarget = evalCurve (d.curve, lastLevels, inverseThreshold);

            double release = d.releaseFreq;
            if (programDependent && mayExceed (lastFollowed, lastAverage, nearTransient))
            {
                const __m128d ratio = _mm_div_pd (lastFollowed, lastAverage);
                const double v = meanSmoothStep (_mm_mul_pd (_mm_sub_pd (ratio, transient), inverseTransient));
                release = (1.0 - v) * d.releaseFreq + v * d.fastReleaseFreq;
            }
            nextRelease = release;
        }
        if (i > 1)
        {
            // r > 0: the gain is moving in the attack direction.
            double w = 0.0;
            if (expands ? surelyExceeds (target, gy1, clearRise) : surelyExceeds (gy1, target, clearRise))
            {
                w = 1.0;
            }
            else if (expands ? mayExceed (target, gy1, one) : mayExceed (gy1, target, one))
            {
                const __m128d r = expands ? _mm_sub_pd (_mm_div_pd (target, gy1), one)
                                          : _mm_sub_pd (_mm_div_pd (gy1, target), one);
                w = meanSmoothStep (_mm_mul_pd (r, tolerance));
            }

            double b0, b1, a1;
            if (! expands && w == 1.0)
            {
                b0 = d.attackB0;
                b1 = d.attackB1;
                a1 = d.attackA1;
            }
            else
            {
                const double f = (1.0 - w) * fRelease + w * d.attackFreq;
                if (! (f == d.gainFreq))
                {
                    const auto k = makeUnwarpedOnePole (f);
                    d.gainB0 = k.b0;
                    d.gainB1 = k.b1;
                    d.gainA1 = k.a1;
                    d.gainFreq = f;
                }
                b0 = d.gainB0;
                b1 = d.gainB1;
                a1 = d.gainA1;
            }

            __m128d y = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (b0), target), _mm_mul_pd (_mm_set1_pd (b1), gx1));
            y = _mm_add_pd (y, _mm_mul_pd (_mm_set1_pd (a1), gy1));
            gx1 = target;
            gy1 = y;
            _mm_storeu_pd (gain.samples + 2 * (i - 2), y);
        }
    };
    passes (pass);

    _mm_storeu_pd (s.x1, sx1); _mm_storeu_pd (s.x2, sx2); _mm_storeu_pd (s.x3, sx3);
    _mm_storeu_pd (s.y1, sy1); _mm_storeu_pd (s.y2, sy2); _mm_storeu_pd (s.y3, sy3);
    if (programDependent)
    {
        _mm_storeu_pd (d.averageX1, ax1);
        _mm_storeu_pd (d.averageY1, ay1);
    }
    _mm_storeu_pd (d.followX1, fx1);
    _mm_storeu_pd (d.followY1, fy1);
    _mm_storeu_pd (d.gainX1, gx1);
    _mm_storeu_pd (d.gainY1, gy1);
}

inline void processTwoLane (BandDetector<2>& d, const AudioChunk<2>& input, AudioChunk<2>& level, AudioChunk<2>& gain,
                            double inverseThreshold, int n) noexcept
{
    runTwoLane (d, input, level, gain, inverseThreshold, n, [n] (auto& pass)
    {
        for (int i = 0; i <= n + 1; ++i)
            pass (i);
    });
}
