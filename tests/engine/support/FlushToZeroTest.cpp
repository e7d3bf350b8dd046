#include "engine/support/FlushToZero.h"

#include <gtest/gtest.h>
#include <limits>

namespace
{
// volatile keeps the compiler from folding the arithmetic at build time.
double halveSmallest (volatile double x) { return x * 0.5; }
}

TEST (FlushToZero, DenormalResultsBecomeZeroOnlyInsideTheScope)
{
    const double smallest = std::numeric_limits<double>::min();
    EXPECT_NE (halveSmallest (smallest), 0.0);
    {
        vell::ScopedFlushToZero ftz;
        EXPECT_EQ (halveSmallest (smallest), 0.0);
    }
    EXPECT_NE (halveSmallest (smallest), 0.0);
}
