// The detectors of processDetectors, several at once: each detector's two
// channels take two neighbouring lanes of one vector. Included by
// BandDetector.cpp once per instruction set, inside a namespace that defines
// the lane types V (doubles) and M (lane masks), `detectors` (how many share
// a vector), the helpers used here and, in namespace twoLane, the two-lane
// form (DetectorTwoLane.inl).
//
// Each decision of the two-lane form becomes a per-detector lane mask that
// selects the result that form would give; work that no lane needs (a
// division for a rise, a curve region, new gain coefficients) is skipped by
// one branch for the whole vector. No fused multiply-add is enabled: every
// product is rounded as in the other forms, so each lane gets exactly the
// two-lane result.

template <typename Field>
inline V spreadField (const DetectorJob<2>* jobs, Field field) noexcept
{
    double values[detectors];
    for (int k = 0; k < detectors; ++k)
        values[k] = field (*jobs[k].detector);
    return spread (values);
}

template <typename Field>
inline M maskField (const DetectorJob<2>* jobs, Field field) noexcept
{
    bool values[detectors];
    for (int k = 0; k < detectors; ++k)
        values[k] = field (*jobs[k].detector);
    return maskOf (values);
}

/** Loads (or stores) one frame pair of every detector: frame i of the
    buffers, or a per-channel state field. */
template <typename Pointer>
inline V loadPairs (Pointer pointer) noexcept
{
    const double* at[detectors];
    for (int k = 0; k < detectors; ++k)
        at[k] = pointer (k);
    return loadFrames (at);
}

template <typename Pointer>
inline void storePairs (Pointer pointer, V v) noexcept
{
    double* at[detectors];
    for (int k = 0; k < detectors; ++k)
        at[k] = pointer (k);
    storeFrames (at, v);
}

/** smoothStep2 on every lane. */
inline V smoothStepLanes (V u) noexcept
{
    u = minLanes (maxLanes (u, zeroLanes()), broadcast (1.0));
    const V u2 = mul (u, u);
    const V low = sub (broadcast (35.0), mul (broadcast (84.0), u));
    const V high = sub (broadcast (70.0), mul (broadcast (20.0), u));
    return mul (mul (u2, u2), add (low, mul (u2, high)));
}

/** meanSmoothStep per detector. The smooth step of a lane is +0 or above, so
    adding the two lanes in either order gives the bits of laneSum, and its
    ends (0 and 1 on both lanes) are what the two-lane form's branches return. */
inline V meanSmoothStepLanes (V u) noexcept
{
    const V s = smoothStepLanes (u);
    return mul (add (s, swapChannels (s)), broadcast (0.5));
}

/** surelyExceeds and mayExceed as per-detector masks. */
inline M surelyExceedsLanes (V a, V b, V limit) noexcept
{
    return bothChannels (maskAnd (gt (b, zeroLanes()), gt (a, mul (b, limit))));
}

inline M mayExceedLanes (V a, V b, V limit) noexcept
{
    return maskNot (bothChannels (maskAnd (gt (b, zeroLanes()), le (a, mul (b, limit)))));
}

/** The curve constants of every detector, each in its two lanes. */
struct CurveLanes
{
    M infinite;
    bool anyLimiting; // without a limiting detector its formulas and selects go
    V kneeEnd, kneeA, kneeB, rangeStart, rangeEnd, rangeGain, rangeCoef;
    V tableEnd, tableEndLevel, tableEndSlope, c[10];
};

inline void makeCurveLanes (CurveLanes& p, const DetectorJob<2>* jobs) noexcept
{
    p.infinite = maskField (jobs, [] (const BandDetector<2>& d) { return d.curve.infinite != 0; });
    p.anyLimiting = anyLane (p.infinite);
    p.kneeEnd = spreadField (jobs, [] (const BandDetector<2>& d) { return d.curve.kneeEnd; });
    p.kneeA = spreadField (jobs, [] (const BandDetector<2>& d) { return d.curve.kneeA; });
    p.kneeB = spreadField (jobs, [] (const BandDetector<2>& d) { return d.curve.kneeB; });
    p.rangeStart = spreadField (jobs, [] (const BandDetector<2>& d) { return d.curve.rangeStart; });
    p.rangeEnd = spreadField (jobs, [] (const BandDetector<2>& d) { return d.curve.rangeEnd; });
    p.rangeGain = spreadField (jobs, [] (const BandDetector<2>& d) { return d.curve.rangeGain; });
    p.rangeCoef = spreadField (jobs, [] (const BandDetector<2>& d) { return d.curve.rangeCoef; });
    p.tableEndLevel = spreadField (jobs, [] (const BandDetector<2>& d) { return d.curve.tableEndLevel; });
    p.tableEndSlope = spreadField (jobs, [] (const BandDetector<2>& d) { return d.curve.tableEndSlope; });
    p.tableEnd = spreadField (jobs, [] (const BandDetector<2>& d) { return RatioCurveTable[d.curve.row][10]; });
    for (int i = 1; i <= 9; ++i)
        p.c[i] = spreadField (jobs, [i] (const BandDetector<2>& d) { return RatioCurveTable[d.curve.row][i]; });
}

/** RatioCurve::eval on every lane: each region's formula with the
    operations of eval, the lane's region chosen as eval chooses it. Only the
    regions some lane is in are computed (the levels of a detector stay in one
    region for long stretches), and the regions that divide share one
    division by x. */
inline V evalCurveLanes (const CurveLanes& p, V x) noexcept
{
    const V one = broadcast (1.0), zero = zeroLanes();
    const M finite = maskNot (p.infinite);
    const M inKnee = lt (x, p.kneeEnd);
    const M inRange = ge (x, p.rangeStart);
    const M beforeEnd = lt (x, p.rangeEnd);
    const M pastTable = ge (x, p.tableEnd);
    // Lanes past the knee and before the range: the table or its tangent.
    const M tableLanes = maskAndNot (maskOr (inKnee, inRange), finite);
    const M polyLanes = maskAndNot (pastTable, tableLanes);
    // Limiting lanes from the start of their knee on.
    const M limitingLanes = maskAndNot (lt (x, p.rangeStart), p.infinite);

    V q = zero, poly = zero;
    if (anyLane (maskOr (tableLanes, limitingLanes)))
    {
        const V line = add (p.tableEndLevel, mul (sub (x, p.tableEnd), p.tableEndSlope));
        V numerator = pick (pastTable, line, p.c[1]);
        if (p.anyLimiting)
        {
            const V v = sub (x, p.rangeStart);
            const V limitKnee = mul (mul (mul (add (mul (p.kneeB, v), p.kneeA), v), v), v);
            numerator = pick (p.infinite, pick (beforeEnd, limitKnee, one), numerator);
        }
        q = divide (numerator, x);
        if (anyLane (polyLanes))
        {
            // RatioCurve::tablePart, with its operations.
            const V x2 = mul (x, x);
            const V low = add (add (p.c[2], mul (p.c[3], x)), mul (add (p.c[4], mul (p.c[5], x)), x2));
            const V high = add (add (p.c[6], mul (p.c[7], x)), mul (add (p.c[8], mul (p.c[9], x)), x2));
            poly = add (add (low, mul (high, mul (x2, x2))), q);
        }
    }
    V blend = p.rangeGain;
    if (anyLane (maskAnd (maskAnd (inRange, beforeEnd), finite)))
    {
        const V d = sub (x, p.rangeEnd);
        const V d2 = mul (d, d);
        blend = pick (beforeEnd, add (p.rangeGain, mul (mul (mul (p.rangeCoef, d2), d2), d2)), p.rangeGain);
    }
    const V knee = add (one, mul (mul (x, x), add (p.kneeA, mul (p.kneeB, x))));

    const V finiteGain = pick (inKnee, knee, pick (inRange, blend, pick (pastTable, q, poly)));
    if (! p.anyLimiting)
        return finiteGain;
    const V limitingGain = pick (lt (x, p.rangeStart), one, pick (beforeEnd, add (one, q), q));
    return pick (p.infinite, limitingGain, finiteGain);
}

/** `detectors` detectors over the same n frames. `beside (i)` runs after
    this form's pass i: the pass of one more detector over the same frames
    in a form of its own (processWithOneMore), or nothing. A fifth detector run apart
    waits on its own recursions and divisions with the processor half idle;
    in one loop with the lanes each fills the time the other waits. */
template <typename Beside>
inline void processLanes (const DetectorJob<2>* jobs, int n, Beside&& beside) noexcept
{
    using D = BandDetector<2>;
    const V sb0 = spreadField (jobs, [] (const D& d) { return d.powerSmoother.b0; });
    const V sb1 = spreadField (jobs, [] (const D& d) { return d.powerSmoother.b1; });
    const V sb2 = spreadField (jobs, [] (const D& d) { return d.powerSmoother.b2; });
    const V sb3 = spreadField (jobs, [] (const D& d) { return d.powerSmoother.b3; });
    const V sa1 = spreadField (jobs, [] (const D& d) { return d.powerSmoother.a1; });
    const V sa2 = spreadField (jobs, [] (const D& d) { return d.powerSmoother.a2; });
    const V sa3 = spreadField (jobs, [] (const D& d) { return d.powerSmoother.a3; });
    V sx1 = loadPairs ([jobs] (int k) { return jobs[k].detector->powerSmoother.x1; });
    V sx2 = loadPairs ([jobs] (int k) { return jobs[k].detector->powerSmoother.x2; });
    V sx3 = loadPairs ([jobs] (int k) { return jobs[k].detector->powerSmoother.x3; });
    V sy1 = loadPairs ([jobs] (int k) { return jobs[k].detector->powerSmoother.y1; });
    V sy2 = loadPairs ([jobs] (int k) { return jobs[k].detector->powerSmoother.y2; });
    V sy3 = loadPairs ([jobs] (int k) { return jobs[k].detector->powerSmoother.y3; });

    const M programDependent = maskField (jobs, [] (const D& d) { return d.programRelease == 1; });
    const V ab0 = spreadField (jobs, [] (const D& d) { return d.averageB0; });
    const V ab1 = spreadField (jobs, [] (const D& d) { return d.averageB1; });
    const V aa1 = spreadField (jobs, [] (const D& d) { return d.averageA1; });
    V ax1 = loadPairs ([jobs] (int k) { return jobs[k].detector->averageX1; });
    V ay1 = loadPairs ([jobs] (int k) { return jobs[k].detector->averageY1; });

    const V fb0 = spreadField (jobs, [] (const D& d) { return d.followB0; });
    const V fb1 = spreadField (jobs, [] (const D& d) { return d.followB1; });
    const V fa1 = spreadField (jobs, [] (const D& d) { return d.followA1; });
    V fx1 = loadPairs ([jobs] (int k) { return jobs[k].detector->followX1; });
    V fy1 = loadPairs ([jobs] (int k) { return jobs[k].detector->followY1; });

    CurveLanes curve;
    makeCurveLanes (curve, jobs);
    double thresholds[detectors];
    for (int k = 0; k < detectors; ++k)
        thresholds[k] = jobs[k].inverseThreshold;
    const V inverseThreshold = spread (thresholds);
    const M expands = maskField (jobs, [] (const D& d) { return d.curve.invRatio > 1.0; });
    // Without an expanding detector the selects of the attack direction go.
    const bool anyExpands = anyLane (expands);

    const V releaseFreq = spreadField (jobs, [] (const D& d) { return d.releaseFreq; });
    const V fastReleaseFreq = spreadField (jobs, [] (const D& d) { return d.fastReleaseFreq; });
    const V attackFreq = spreadField (jobs, [] (const D& d) { return d.attackFreq; });
    const V attackB0 = spreadField (jobs, [] (const D& d) { return d.attackB0; });
    const V attackB1 = spreadField (jobs, [] (const D& d) { return d.attackB1; });
    const V attackA1 = spreadField (jobs, [] (const D& d) { return d.attackA1; });
    V gainFreq = spreadField (jobs, [] (const D& d) { return d.gainFreq; });
    V gainB0 = spreadField (jobs, [] (const D& d) { return d.gainB0; });
    V gainB1 = spreadField (jobs, [] (const D& d) { return d.gainB1; });
    V gainA1 = spreadField (jobs, [] (const D& d) { return d.gainA1; });
    V gx1 = loadPairs ([jobs] (int k) { return jobs[k].detector->gainX1; });
    V gy1 = loadPairs ([jobs] (int k) { return jobs[k].detector->gainY1; });

    // The smoothing frequency mixes the release, fast release and attack
    // frequencies by weights in [0, 1] (smoothStepLanes clamps), so where all
    // three are positive and far below 0.5 it is too: neither the
    // pass-through nor the zero frequency of makeUnwarpedOnePole can occur,
    // and their selects drop out of the gain's recursion.
    bool plainFrequencies = true;
    for (int k = 0; k < detectors; ++k)
    {
        const auto& d = *jobs[k].detector;
        const double frequencies[] = { d.releaseFreq, d.fastReleaseFreq, d.attackFreq };
        for (double frequency : frequencies)
            plainFrequencies = plainFrequencies && frequency > 1e-200 && frequency < 0.1;
    }

    const V one = broadcast (1.0), zero = zeroLanes();
    const V tolerance = broadcast (inverseRiseTolerance);
    const V clearRise = broadcast (1.0 + 1.0001 / inverseRiseTolerance);
    const V transient = broadcast (transientPowerRatio);
    const V inverseTransient = broadcast (inverseTransientPowerRatio);
    const V nearTransient = broadcast (transientPowerRatio * 0.999);
    const V pi = broadcast (3.141592653589793);

    // The buffers, fetched once: the stores of every frame could otherwise
    // alias the jobs and make each frame read them again.
    const double* inputs[detectors];
    double* levelOut[detectors];
    double* gainOut[detectors];
    for (int k = 0; k < detectors; ++k)
    {
        inputs[k] = jobs[k].input->samples;
        levelOut[k] = jobs[k].level->samples;
        gainOut[k] = jobs[k].gain->samples;
    }

    // Each pass runs the level of frame i, the target of frame i - 1 and the
    // gain of frame i - 2 (see runTwoLane).
    V nextTarget = zero, nextRelease = zero, heldLevels = zero, heldFollowed = zero, heldAverage = zero;
    for (int i = 0; i <= n + 1; ++i)
    {
        const V target = nextTarget, fRelease = nextRelease;
        const V lastLevels = heldLevels, lastFollowed = heldFollowed, lastAverage = heldAverage;
        const int j = i - 2;
        if (i < n)
        {
            // Power, smoothed by the Bessel low-pass.
            const V x = loadPairs ([&inputs, i] (int k) { return inputs[k] + 2 * i; });
            const V p = mul (x, x);
            V smoothed = add (mul (sb0, p), mul (sb1, sx1));
            smoothed = add (smoothed, mul (sb2, sx2));
            smoothed = add (smoothed, mul (sb3, sx3));
            smoothed = add (smoothed, mul (sa3, sy3));
            smoothed = add (smoothed, mul (sa2, sy2));
            smoothed = add (smoothed, mul (sa1, sy1));
            sx3 = sx2; sx2 = sx1; sx1 = p;
            sy3 = sy2; sy2 = sy1; sy1 = smoothed;

            // The slow average. Every lane keeps one; only a detector with the
            // program-dependent release uses it and stores it back.
            const V average = add (add (mul (ab0, smoothed), mul (ab1, ax1)), mul (aa1, ay1));
            ax1 = smoothed;
            ay1 = average;

            // Follower: falls leave the one-pole's output; only a rise needs the division.
            V followed = add (add (mul (fb0, smoothed), mul (fb1, fx1)), mul (fa1, fy1));
            const M rises = mayExceedLanes (smoothed, fy1, one);
            if (anyLane (rises))
            {
                const V w = smoothStepLanes (mul (sub (divide (smoothed, fy1), one), tolerance));
                const V blended = add (mul (followed, sub (one, w)), mul (smoothed, w));
                followed = pick (surelyExceedsLanes (smoothed, fy1, clearRise), smoothed, pick (rises, blended, followed));
            }
            fx1 = smoothed;
            fy1 = followed;
            const V levels = sqrtLanes (maxLanes (followed, zero));
            storePairs ([&levelOut, i] (int k) { return levelOut[k] + 2 * i; }, levels);

            heldLevels = levels;
            heldFollowed = followed;
            heldAverage = average;
        }
        if (i >= 1 && i <= n)
        {
            // Gain computer and smoother.
            nextTarget = evalCurveLanes (curve, mul (lastLevels, inverseThreshold));

            V release = releaseFreq;
            const M afterTransient = maskAnd (programDependent, mayExceedLanes (lastFollowed, lastAverage, nearTransient));
            if (anyLane (afterTransient))
            {
                const V v = meanSmoothStepLanes (mul (sub (divide (lastFollowed, lastAverage), transient), inverseTransient));
                release = pick (afterTransient, add (mul (sub (one, v), releaseFreq), mul (v, fastReleaseFreq)), releaseFreq);
            }
            nextRelease = release;
        }
        if (i > 1)
        {
            // r > 0: the gain is moving in the attack direction.
            const V upper = anyExpands ? pick (expands, target, gy1) : gy1;
            const V lower = anyExpands ? pick (expands, gy1, target) : target;
            const M attacking = mayExceedLanes (upper, lower, one);
            const M surely = surelyExceedsLanes (upper, lower, clearRise);
            V w = pick (surely, one, zero);
            if (anyLane (maskAndNot (surely, attacking)))
            {
                const V r = sub (divide (upper, lower), one);
                w = pick (surely, one, pick (attacking, meanSmoothStepLanes (mul (r, tolerance)), zero));
            }

            // A new frequency needs new coefficients (makeUnwarpedOnePole); the
            // attack branch uses the attack ones and leaves the held ones alone.
            const V f = add (mul (sub (one, w), fRelease), mul (w, attackFreq));
            const M attackStep = maskAndNot (expands, equal (w, one));
            const M renew = maskAndNot (attackStep, notEqual (f, gainFreq));
            if (anyLane (renew))
            {
                // g/(1+g) and (1-g)/(1+g) in one division: the two lanes of a
                // detector carry the same frequency, so its first lane's g serves
                // both coefficients, then each is spread over the pair.
                if (plainFrequencies)
                {
                    const V g = mul (pi, f);
                    const V k = divide (firstWithSecond (g, sub (one, g)), add (one, g));
                    gainB0 = pick (renew, firstOfPair (k), gainB0);
                    gainB1 = pick (renew, firstOfPair (k), gainB1);
                    gainA1 = pick (renew, secondOfPair (k), gainA1);
                }
                else
                {
                    const V g = pick (gt (f, zero), mul (pi, f), zero);
                    const M passes = maskNot (lt (f, broadcast (0.5)));
                    const V k = divide (firstWithSecond (g, sub (one, g)), add (one, g));
                    gainB0 = pick (renew, pick (passes, one, firstOfPair (k)), gainB0);
                    gainB1 = pick (renew, pick (passes, zero, firstOfPair (k)), gainB1);
                    gainA1 = pick (renew, pick (passes, zero, secondOfPair (k)), gainA1);
                }
                gainFreq = pick (renew, f, gainFreq);
            }
            const V b0 = pick (attackStep, attackB0, gainB0);
            const V b1 = pick (attackStep, attackB1, gainB1);
            const V a1 = pick (attackStep, attackA1, gainA1);

            const V y = add (add (mul (b0, target), mul (b1, gx1)), mul (a1, gy1));
            gx1 = target;
            gy1 = y;
            storePairs ([&gainOut, j] (int k) { return gainOut[k] + 2 * j; }, y);
        }
        beside (i);
    }

    storePairs ([jobs] (int k) { return jobs[k].detector->powerSmoother.x1; }, sx1);
    storePairs ([jobs] (int k) { return jobs[k].detector->powerSmoother.x2; }, sx2);
    storePairs ([jobs] (int k) { return jobs[k].detector->powerSmoother.x3; }, sx3);
    storePairs ([jobs] (int k) { return jobs[k].detector->powerSmoother.y1; }, sy1);
    storePairs ([jobs] (int k) { return jobs[k].detector->powerSmoother.y2; }, sy2);
    storePairs ([jobs] (int k) { return jobs[k].detector->powerSmoother.y3; }, sy3);
    ax1 = pick (programDependent, ax1, loadPairs ([jobs] (int k) { return jobs[k].detector->averageX1; }));
    ay1 = pick (programDependent, ay1, loadPairs ([jobs] (int k) { return jobs[k].detector->averageY1; }));
    storePairs ([jobs] (int k) { return jobs[k].detector->averageX1; }, ax1);
    storePairs ([jobs] (int k) { return jobs[k].detector->averageY1; }, ay1);
    storePairs ([jobs] (int k) { return jobs[k].detector->followX1; }, fx1);
    storePairs ([jobs] (int k) { return jobs[k].detector->followY1; }, fy1);
    storePairs ([jobs] (int k) { return jobs[k].detector->gainX1; }, gx1);
    storePairs ([jobs] (int k) { return jobs[k].detector->gainY1; }, gy1);
    // The held coefficients are the same in both lanes of a detector.
    double held[4][2 * detectors];
    storeAll (held[0], gainFreq);
    storeAll (held[1], gainB0);
    storeAll (held[2], gainB1);
    storeAll (held[3], gainA1);
    for (int k = 0; k < detectors; ++k)
    {
        auto& d = *jobs[k].detector;
        d.gainFreq = held[0][2 * k];
        d.gainB0 = held[1][2 * k];
        d.gainB1 = held[2][2 * k];
        d.gainA1 = held[3][2 * k];
    }
}

inline void processLanes (const DetectorJob<2>* jobs, int n) noexcept
{
    processLanes (jobs, n, [] (int) noexcept {});
}

/** The lanes' `detectors` detectors and one more, jobs[detectors], in its
    two-lane form, all in one frame loop. Flattened, so that the states of
    both forms stay in registers. */
__attribute__ ((flatten)) inline void processWithOneMore (const DetectorJob<2>* jobs, int n) noexcept
{
    const auto& last = jobs[detectors];
    twoLane::runTwoLane (*last.detector, *last.input, *last.level, *last.gain, last.inverseThreshold, n,
                         [jobs, n] (auto& pass) noexcept { processLanes (jobs, n, pass); });
}
