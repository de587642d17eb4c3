#include "MeterBallistics.h"

#include <cmath>

int MeterBallistics::step (std::int32_t target, std::int32_t& shown) noexcept
{
    const double m = target > shown ? (double) shown * (1.0 - 0.99) + (double) target * 0.99 : (double) shown * 0.9 + (double) target * 0.1;
    const auto t = (int) std::round (m);

    shown = (std::int32_t) m;

    // The bottom LED stays lit as the mark for silence.
    if (t == 0)
        return 20;

    if (t > 10)
        return fullHeight;

    return (int) (t * 20.18);
}
