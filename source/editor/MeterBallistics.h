#pragma once

#include <cstdint>

/**
    How an LED meter column follows the processor's segment count, one step per paint: a
    rise reaches 99 % of the target at once, a fall keeps 90 % of the distance, and
    truncating the kept value drops at least one segment.
*/
class MeterBallistics
{
public:
    /** Full height of the lit LED column, in pixels. */
    static constexpr int fullHeight = 222;

    /** Moves the shown segment count one step toward the target and returns the height of
        the lit part of the column, in pixels. */
    static int step (std::int32_t target, std::int32_t& shown) noexcept;
};
