#include <benchmark/benchmark.h>

#include "BenchmarkMaterial.h"

#include <cstring>
#include <vector>

/** Google Benchmark's own options, plus --smoke: every benchmark briefly on a fraction of a
    second of material, so the test suite sees that each still builds and runs.
*/
int main (int argc, char** argv)
{
    std::vector<char*> arguments;
    char minimumTime[] = "--benchmark_min_time=0.001";

    for (int i = 0; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--smoke") != 0)
        {
            arguments.push_back (argv[i]);
            continue;
        }

        BenchmarkMaterial::seconds = 0.25;
        BenchmarkMaterial::silenceSeconds = 0.5;
        arguments.push_back (minimumTime);
    }

    int count = (int) arguments.size();
    benchmark::Initialize (&count, arguments.data());

    if (benchmark::ReportUnrecognizedArguments (count, arguments.data()))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
