#include <gtest/gtest.h>

#include "Vst3TestHost.h"
#include "support/GoldenRender.h"

// What a VST3 host hears from this build of the module, on whichever platform it was built
// for, against the render stored from the reference build. The settings arrive as the
// host's parameter changes with the first block.
TEST (Vst3Processing, RenderMatchesTheStoredGoldenOutput)
{
    Vst3TestHost host;
    ASSERT_TRUE (host.isRunning());
    ASSERT_TRUE (host.start (GoldenRender::sampleRate, GoldenRender::blockSize));

    Vst3TestHost::ParameterChanges settings;
    const float values[] = { 1.0f, GoldenRender::level, GoldenRender::sense, GoldenRender::amount, GoldenRender::sideChain };

    for (int i = 0; i < 5; ++i)
        settings.emplace_back (host.parameterInfo (i).id, values[i]);

    auto buffer = GoldenRender::input();

    for (int start = 0; start < buffer.getNumSamples(); start += GoldenRender::blockSize)
    {
        const auto length = std::min (GoldenRender::blockSize, buffer.getNumSamples() - start);
        ASSERT_TRUE (host.process (buffer, start, length, start == 0 ? settings : Vst3TestHost::ParameterChanges {}));
    }

    GoldenRender::expectMatchesStored (buffer);

    // The same code with the same settings and blocks: not a bit may differ, whichever
    // platform and compiler built the module.
    const auto differing = GoldenRender::samplesDifferingFromStored (buffer);
    RecordProperty ("samplesDifferingFromStoredRender", differing);
    EXPECT_EQ (differing, 0) << "of " << 2 * buffer.getNumSamples();
}
