#pragma once

/** The longest block any format prepares the processor for; a host that asks for more is refused. */
namespace BlockLimits
{
constexpr int largestBlockSize = 1 << 20;
}
