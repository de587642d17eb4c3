// Plain C++ for any processor: the build on processors without the vector instruction sets,
// and a fall-back on x86-64 for comparison.
#include "BlockKernelCode.h"
#include "RecursionsScalar.h"
#include "VectorScalar.h"

namespace
{
void processFloat (const Constants& k, State& s, Scratch& c, const Channels<float>& io, int n, Peaks& peaks) noexcept
{
    ChunkKernel<VectorScalar, RecursionsScalar>::process (k, s, c, io, n, peaks);
}

void processDouble (const Constants& k, State& s, Scratch& c, const Channels<double>& io, int n, Peaks& peaks) noexcept
{
    ChunkKernel<VectorScalar, RecursionsScalar>::process (k, s, c, io, n, peaks);
}
} // namespace

BlockKernel::Entry BlockKernel::scalarEntry() noexcept { return { processFloat, processDouble }; }
