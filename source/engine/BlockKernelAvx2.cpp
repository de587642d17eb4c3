// Compiled with AVX2 enabled; the engine calls into it only on processors that have AVX2.
#include "BlockKernelCode.h"
#include "RecursionsAvx2.h"
#include "VectorAvx2.h"

namespace
{
void processFloat (const Constants& k, State& s, Scratch& c, const Channels<float>& io, int n, Peaks& peaks) noexcept
{
    ChunkKernel<VectorAvx2, RecursionsAvx2>::process (k, s, c, io, n, peaks);
}

void processDouble (const Constants& k, State& s, Scratch& c, const Channels<double>& io, int n, Peaks& peaks) noexcept
{
    ChunkKernel<VectorAvx2, RecursionsAvx2>::process (k, s, c, io, n, peaks);
}
} // namespace

BlockKernel::Entry BlockKernel::avx2Entry() noexcept { return { processFloat, processDouble }; }
