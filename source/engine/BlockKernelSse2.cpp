// Built for every x86-64 processor, all of which have SSE2.
#include "BlockKernelCode.h"
#include "RecursionsSse2.h"
#include "VectorSse2.h"

namespace
{
// Runs one chunk of float samples, in place, through the kernel built from SSE2 vectors and SSE2
// recursions.
void processFloat (const Constants& k, State& s, Scratch& c, const Channels<float>& io, int n, Peaks& peaks) noexcept
{
    ChunkKernel<VectorSse2, RecursionsSse2>::process (k, s, c, io, n, peaks);
}

void processDouble (const Constants& k, State& s, Scratch& c, const Channels<double>& io, int n, Peaks& peaks) noexcept
{
    ChunkKernel<VectorSse2, RecursionsSse2>::process (k, s, c, io, n, peaks);
}
} // namespace

// Both sample types come as one table, so the engine picks this set whole on x86-64.
BlockKernel::Entry BlockKernel::sse2Entry() noexcept { return { processFloat, processDouble }; }
