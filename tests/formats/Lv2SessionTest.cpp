#include "Lv2TestHost.h"
#include "Vst2Reference.h"
#include "support/SpeechBuffer.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** The settings the stored session was saved with, in the host's order. */
constexpr std::array<float, 5> savedSettings { 0.0f, 0.75f, 0.4f, 0.65f, 0.3f };
} // namespace

// A session saved by Kalvoren 1.1.0's LV2 build (made with JUCE's LV2 client, its settings
// set through patch:Set messages) opens in this build with the same settings and sound.
TEST (Lv2Session, OpensASessionSavedByTheEarlierLv2Build)
{
    const auto session = juce::File (KALVOREN_SOURCE_DIR "/tests/data/lv2-1.1.0-session.ttl").loadFileAsString();
    ASSERT_TRUE (session.contains ("urn:varne-audio:kalvoren:StateString"));

    Lv2TestHost lv2 (sampleRate, blockSize);
    ASSERT_TRUE (lv2.isRunning());
    ASSERT_TRUE (lv2.restoreTurtle (session));

    Vst2Reference restored (sampleRate, blockSize);
    restored.loadChunk (lv2.save());

    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (restored.parameter (i), savedSettings[(size_t) i], 1.0e-6f) << "parameter " << i;

    // The control ports still hold their defaults: the session's state holds until the host
    // moves one, so the settings sound as they did.
    Vst2Reference vst2 (sampleRate, blockSize);

    for (int i = 0; i < 5; ++i)
        vst2.setParameter (i, savedSettings[(size_t) i]);

    const auto input = speechBuffer (4, sampleRate, 1.0, 41);
    const auto expected = vst2.render (input);
    const auto rendered = lv2.render (input);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (rendered.getSample (ch, i), expected.getSample (ch, i), 1.0e-6f) << "channel " << ch << " sample " << i;
}

// A host that moves a control after restoring hears the move; the rest of the session stays.
TEST (Lv2Session, AControlMovedAfterRestoringReplacesOnlyItsOwnSetting)
{
    const auto session = juce::File (KALVOREN_SOURCE_DIR "/tests/data/lv2-1.1.0-session.ttl").loadFileAsString();
    Lv2TestHost lv2 (sampleRate, blockSize);
    ASSERT_TRUE (lv2.restoreTurtle (session));
    ASSERT_TRUE (lv2.setControl ("dbAmount", 10.0f));
    juce::AudioBuffer<float> silence (4, 64);
    silence.clear();
    lv2.render (silence);

    Vst2Reference restored (sampleRate, blockSize);
    restored.loadChunk (lv2.save());
    auto expected = savedSettings;
    expected[3] = 0.1f;

    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (restored.parameter (i), expected[(size_t) i], 1.0e-6f) << "parameter " << i;
}
