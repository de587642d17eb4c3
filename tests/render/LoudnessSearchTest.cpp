#include "LoudnessSearch.h"

#include <gtest/gtest.h>

// A search that runs out of passes delivers the pass that came closest to the target within
// the ceiling, not merely the last one, which may have gone over the ceiling.
TEST (LoudnessSearch, OutOfPassesDeliversTheBestPassWithinTheCeiling)
{
    const LoudnessMeter::Figures ridden { -20.0, 5.0, -1.0, -17.0 };
    LoudnessSearch search (-16.0, -1.0, ridden);
    ASSERT_FALSE (search.isSettled());

    const double firstGain = search.getGainDb(), firstCeiling = search.getLimiterCeilingDbtp();
    search.take ({ -16.2, 5.0, -1.0, -13.0 }); // within the ceiling, 0.2 LU short

    while (! search.isSettled())
        search.take ({ -16.0, 5.0, -0.5, -13.0 }); // on the target, over the ceiling

    EXPECT_EQ (search.getPasses(), LoudnessSearch::maximumPasses);
    EXPECT_DOUBLE_EQ (search.getGainDb(), firstGain);
    EXPECT_DOUBLE_EQ (search.getLimiterCeilingDbtp(), firstCeiling);
    EXPECT_DOUBLE_EQ (search.getGain().reachedLufs, -16.2);
}
