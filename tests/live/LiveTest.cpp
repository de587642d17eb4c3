// kalvoren-live run as users run it, as a JACK client on a server of the test's own, driven
// and recorded by the test's own JACK client; its audio against the processor run directly.
#include "JackServer.h"
#include "JackTestClient.h"
#include "processor/SavedStateBlock.h"
#include "support/ParameterValues.h"
#include "support/ProcessorRig.h"
#include "support/ScopedSettingsHome.h"
#include "support/SpeechBuffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace
{
// The rate the direct render runs at; the test also expects the program to report 48000 Hz, so the
// recording and the render are only comparable when the server runs at this rate.
constexpr double sampleRate = 48000.0;

// The six ports the program registers, in the order the tests expect findPorts to return them:
// entries 0 to 3 are fed by the four play ports, and entries 4 and 5 feed the two record ports.
const juce::StringArray livePorts { "Kalvoren:input_L",     "Kalvoren:input_R",  "Kalvoren:sidechain_L",
                                    "Kalvoren:sidechain_R", "Kalvoren:output_L", "Kalvoren:output_R" };

// Converts a value in the parameter's own units, such as -3 dB for level, to the normalised value
// that ParameterValues stores and applies.
float normalised (const ParameterInfo& parameter, double units) { return (float) parameter.fromUnits (units); }

/** A fresh settings folder and scratch folder, and kalvoren-live started and stopped as a child. */
class LiveFixture : public ::testing::Test
{
protected:
    // Without XDG_CONFIG_HOME, the XDG convention falls back to the home folder's .config, which
    // is the path settingsFile builds under home.
    LiveFixture() { unsetenv ("XDG_CONFIG_HOME"); }

    // Removes the scratch folder along with any state files the test wrote there.
    ~LiveFixture() override { folder.deleteRecursively(); }

    // Replaces any earlier child. The program is started with the scratch folder, so stopLive must
    // have run before startLive is called again.
    void startLive (const juce::StringArray& arguments)
    {
        live = std::make_unique<ToolProcess> (KALVOREN_LIVE_PROGRAM, folder);
        live->start (arguments);
    }

    /** Waits for the program's ports to appear on the server, as a patchbay would see them. */
    bool waitForPorts (JackTestClient& client)
    {
        // Polls up to 300 times, 100 ms apart, which is about 30 s. A count below six means the
        // program has not finished registering its ports.
        for (int attempt = 0; attempt < 300; ++attempt)
        {
            if (client.findPorts ("^Kalvoren:").size() == livePorts.size())
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        return false;
    }

    /** Connects once the program's client is active: JACK refuses connections to an inactive client's ports. */
    static bool connect (JackTestClient& client, const juce::String& source, const juce::String& destination)
    {
        // 100 tries, 50 ms apart, give the program about 5 s to activate once its ports exist.
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            if (client.connect (source, destination))
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }

        return false;
    }

    // Defaults to SIGTERM, while the audio test sends SIGINT. Waiting collects the exit code and
    // output, and the reset lets startLive run again in the same test.
    ToolProcess::Result stopLive (int signalNumber = SIGTERM)
    {
        live->sendSignal (signalNumber);
        auto result = live->wait();
        live.reset();
        return result;
    }

    juce::File settingsFile() const { return home.folder().getChildFile (".config/kalvoren-live.settings"); }

    ScopedSettingsHome home;
    // createTempFile only yields a new file name; the created member below turns it into a
    // directory.
    juce::File folder { juce::File::createTempFile ("kalvoren-live-test") };
    std::unique_ptr<ToolProcess> live;

private:
    // Declared after folder because members initialise in declaration order. The directory
    // therefore exists before the constructor body or any test uses it.
    bool created = folder.createDirectory().wasOk();
};

/** The signal played: a little silence, so that the first cycle after connecting cannot cut
    the start, then speech on the main channels and speech of its own on the side-chain. */
juce::AudioBuffer<float> liveSignal (float sideChainGain)
{
    // 0.25 s of lead is 12000 frames at 48 kHz. With 2.5 s of speech (120000 frames), the signal
    // is 132000 frames long.
    const int lead = (int) (0.25 * sampleRate);
    const auto speech = speechBuffer (4, sampleRate, 2.5);
    juce::AudioBuffer<float> signal (4, lead + speech.getNumSamples());
    signal.clear();

    // Channels 0 and 1 are the main pair at unity. Channels 2 and 3 are the side-chain, scaled by
    // sideChainGain, so a gain of 0 leaves the side-chain silent.
    for (int channel = 0; channel < 4; ++channel)
        signal.copyFrom (channel, lead, speech.getReadPointer (channel), speech.getNumSamples(), channel < 2 ? 1.0f : sideChainGain);

    return signal;
}

// Runs the processor in-process with the same signal and parameters, using the JACK period as the
// block size. Channels 2 and 3 are then dropped, because the recording only has the two outputs.
juce::AudioBuffer<float> renderDirectly (const juce::AudioBuffer<float>& signal, const ParameterValues& values, int blockSize)
{
    ProcessorRig rig (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), sampleRate, blockSize);
    values.applyTo (rig.processor);
    juce::AudioBuffer<float> buffer;
    buffer.makeCopyOf (signal);
    rig.process (buffer, blockSize);
    // keepExisting is true, so the first two channels keep their processed samples.
    buffer.setSize (2, buffer.getNumSamples(), true);
    return buffer;
}

struct Alignment
{
    // Stays -1 when the search window in align is empty, for example when the onset lag is far
    // beyond maxLag.
    int lag = -1;
    float largestDifference = 0.0f;
};

// Returns the first frame where either of the first two channels exceeds 1e-4 in magnitude, or -1
// if both stay below it throughout.
int firstSound (const juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (0, i)) > 1.0e-4f || std::abs (buffer.getSample (1, i)) > 1.0e-4f)
            return i;

    return -1;
}

/** The lag at which the recording matches the render best, near the lag between their first sounds. */
Alignment align (const juce::AudioBuffer<float>& recording, const juce::AudioBuffer<float>& render, int maxLag)
{
    // Starting at the largest float means the first lag tried always becomes the best.
    Alignment best { -1, std::numeric_limits<float>::max() };
    // Example: if the recording's first sound is at 12256 and the render's at 12000, the onset lag
    // is 256. Lags 254 to 258 are then tried, clipped to the range 0 to maxLag.
    const int onsetLag = firstSound (recording) - firstSound (render);

    for (int lag = juce::jmax (0, onsetLag - 2); lag <= juce::jmin (maxLag, onsetLag + 2); ++lag)
    {
        float largest = 0.0f;

        // Reads up to lag plus the render length. The recording is maxLag frames longer than the
        // signal, and lag never exceeds maxLag, so every read stays in range.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < render.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (recording.getSample (channel, lag + i) - render.getSample (channel, i)));

        if (largest < best.largestDifference)
            best = { lag, largest };
    }

    return best;
}

// Measures channel 0 only, and is used only in the failure message.
double rms (const juce::AudioBuffer<float>& buffer) { return buffer.getRMSLevel (0, 0, buffer.getNumSamples()); }

struct LiveCase
{
    const char* name;
    // The JACK period in frames, which is also the block size of the direct render.
    int period;
    // The gain applied to channels 2 and 3 by liveSignal.
    float sideChainGain;
    /** Saved in a state file given with --state, when set. */
    std::optional<ParameterValues> state;
    // Command-line options, added after --state when a state is set.
    std::vector<std::string> options;
    // The parameters the direct render uses, which are the values the program must end up with.
    ParameterValues expected;
    /** Whether the side-chain is loud enough here to lift the track above what it would be without. */
    bool sideChainLifts = false;
};

void PrintTo (const LiveCase& item, std::ostream* out) { *out << item.name; }

// stateWithSense shows an option overriding one value of the state file, while the file's level,
// amount and side-chain values stay in force.
std::vector<LiveCase> liveCases()
{
    ParameterValues state;
    state.level = normalised (ParameterTable::level, -3.0);
    state.amount = normalised (ParameterTable::amount, 50.0);
    state.sideChain = normalised (ParameterTable::sideChain, 40.0);
    auto stateWithSense = state;
    stateWithSense.sense = normalised (ParameterTable::sense, -40.0);

    ParameterValues options;
    options.level = normalised (ParameterTable::level, -6.0);
    options.sense = normalised (ParameterTable::sense, -50.0);
    options.amount = normalised (ParameterTable::amount, 80.0);

    ParameterValues sideChain;
    sideChain.level = normalised (ParameterTable::level, -9.0);
    sideChain.sideChain = 1.0f;

    // The options use bare numbers, a dB suffix with or without a space, and both the "--name
    // value" and "--name=value" forms. The first case leaves the side-chain silent.
    return {
        { "OptionsAt256Frames", 256, 0.0f, std::nullopt, { "--level", "-6", "--sense=-50dB", "--amount", "80" }, options },
        { "SideChainAt64Frames", 64, 2.0f, std::nullopt, { "--sidechain", "100", "--level", "-9 dB" }, sideChain, true },
        { "StateFileThenOptionsAt1024Frames", 1024, 1.0f, state, { "--sense", "-40" }, stateWithSense },
    };
}

class LiveAudio : public LiveFixture, public ::testing::WithParamInterface<LiveCase>
{
};
} // namespace

TEST_P (LiveAudio, RecordingIsTheProcessorsRenderAfterTheGraphsLatency)
{
    const auto& param = GetParam();
    // The server runs at this case's period, so the program's cycle and the render's block have
    // the same size.
    JackServer server (folder, param.period);
    ASSERT_TRUE (server.isRunning()) << server.getLog();

    juce::StringArray arguments { "--headless" };

    // The state file is written by the processor's own getStateInformation, so it has exactly the
    // format the program must read back.
    if (param.state.has_value())
    {
        KalvorenAudioProcessor processor;
        param.state->applyTo (processor);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        const auto stateFile = folder.getChildFile ("saved.state");
        ASSERT_TRUE (stateFile.replaceWithData (state.getData(), state.getSize()));
        arguments.addArray ({ "--state", stateFile.getFullPathName() });
    }

    for (const auto& option : param.options)
        arguments.add (option);

    // The program starts before the test client opens; waitForPorts then polls through that
    // client.
    startLive (arguments);
    // Four play ports for both pairs of inputs, and two record ports for the outputs.
    JackTestClient client (4, 2);
    ASSERT_TRUE (client.isOpen());
    // On failure, the program is stopped and its error output is shown.
    ASSERT_TRUE (waitForPorts (client)) << stopLive().errors;

    // play_1 to play_4 feed input_L, input_R, sidechain_L and sidechain_R, in that order.
    for (int channel = 0; channel < 4; ++channel)
        ASSERT_TRUE (connect (client, client.getName() + ":play_" + juce::String (channel + 1), livePorts[channel]));

    for (int channel = 0; channel < 2; ++channel)
        ASSERT_TRUE (connect (client, livePorts[4 + channel], client.getName() + ":record_" + juce::String (channel + 1)));

    const auto signal = liveSignal (param.sideChainGain);
    // The lag budget is four periods, for example 1024 frames at a 256-frame period. playAndRecord
    // records that many frames beyond the signal.
    const int maxLag = 4 * param.period;
    const auto recording = client.playAndRecord (signal, maxLag);
    ASSERT_GT (recording.getNumSamples(), 0) << "the JACK cycles stopped";

    // SIGINT must end the program as cleanly as SIGTERM does, with exit code 0.
    const auto result = stopLive (SIGINT);
    EXPECT_EQ (result.exitCode, 0) << result.errors;
    EXPECT_TRUE (result.output.contains ("JACK client Kalvoren at 48000 Hz, " + juce::String (param.period) + " frames")) << result.output;

    // Rendered after the program has stopped, using the expected parameters and a block size equal
    // to the period.
    const auto render = renderDirectly (signal, param.expected, param.period);
    const auto alignment = align (recording, render, maxLag);
    RecordProperty ("lagFrames", alignment.lag);
    RecordProperty ("largestDifference", juce::String (alignment.largestDifference).toStdString());
    // Taken together with the next check, the lag must be either 0 or exactly one period.
    EXPECT_EQ (alignment.lag % param.period, 0) << "lag " << alignment.lag;
    EXPECT_LE (alignment.lag, param.period) << "Kalvoren adds no latency: the graph's cycle delays by one period at most";
    // The tolerance leaves room for float rounding only: the live output must match the processor
    // run directly.
    EXPECT_LE (alignment.largestDifference, 1.0e-6f)
        << "at lag " << alignment.lag << "; first sound of the recording at " << firstSound (recording) << ", of the render at "
        << firstSound (render) << "; levels " << rms (recording) << " and " << rms (render);

    if (param.sideChainLifts)
    {
        // The side-chain ports reach the plug-in's side-chain bus: without their signal the
        // plug-in makes something else.
        auto withoutSideChain = signal;

        // Silences only channels 2 and 3 and keeps the main speech, so any difference from the
        // recording comes from the side-chain.
        for (int channel = 2; channel < 4; ++channel)
            withoutSideChain.clear (channel, 0, signal.getNumSamples());

        const auto unlifted = renderDirectly (withoutSideChain, param.expected, param.period);
        EXPECT_GT (align (recording, unlifted, maxLag).largestDifference, 0.05f);
    }
}

// Each case's name becomes the test's suffix, for example Live/LiveAudio.SideChainAt64Frames.
INSTANTIATE_TEST_SUITE_P (Live,
                          LiveAudio,
                          ::testing::ValuesIn (liveCases()),
                          [] (const ::testing::TestParamInfo<LiveCase>& item) { return std::string (item.param.name); });

TEST_F (LiveFixture, WithoutADisplayShowsNamedPortsAndConnectsNothingItself)
{
    JackServer server (folder, 256);
    ASSERT_TRUE (server.isRunning()) << server.getLog();
    // DISPLAY is cleared only while the child starts, so it inherits no display. It is restored
    // afterwards for later tests in the same process.
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    unsetenv ("DISPLAY");
    // There is no --headless here, so the missing display alone has to keep the program running
    // without a window.
    startLive ({});

    if (display.isNotEmpty())
        setenv ("DISPLAY", display.toRawUTF8(), 1);

    // A client with no ports, which only looks at the graph.
    JackTestClient client (0, 0);
    ASSERT_TRUE (waitForPorts (client)) << stopLive().errors;

    // Compares both the names and their order with livePorts.
    EXPECT_EQ (client.findPorts ("^Kalvoren:"), livePorts);
    // The dummy driver's system ports are there to connect to, and stay unconnected.
    EXPECT_FALSE (client.findPorts ("^system:").isEmpty());

    for (const auto& port : livePorts)
        EXPECT_TRUE (client.getConnections (port).isEmpty()) << port;

    EXPECT_EQ (stopLive().exitCode, 0);
}

TEST_F (LiveFixture, RestoresConnectionsAndSettingsAfterARestart)
{
    JackServer server (folder, 256);
    ASSERT_TRUE (server.isRunning()) << server.getLog();
    // One play port and one record port, enough to connect to both an input and an output.
    JackTestClient client (1, 1);
    const auto play = client.getName() + ":play_1";
    const auto record = client.getName() + ":record_1";

    startLive ({ "--headless", "--level", "-4", "--amount", "60" });
    ASSERT_TRUE (waitForPorts (client)) << stopLive().errors;
    ASSERT_TRUE (connect (client, play, "Kalvoren:input_L"));
    // system:capture_1 belongs to the server's dummy driver, so the restored connections also
    // include one to a client other than the test's.
    ASSERT_TRUE (connect (client, "system:capture_1", "Kalvoren:sidechain_R"));
    ASSERT_TRUE (connect (client, "Kalvoren:output_R", record));
    // The first run receives SIGTERM, and the connections and settings must be stored by the time
    // it exits.
    const auto first = stopLive();
    ASSERT_EQ (first.exitCode, 0) << first.errors;

    // The second run is given no settings at all.
    startLive ({ "--headless" });
    ASSERT_TRUE (waitForPorts (client)) << stopLive().errors;

    // Polls for up to about 5 s, watching output_R only, for the restored connections to appear.
    for (int attempt = 0; attempt < 100 && client.getConnections ("Kalvoren:output_R").isEmpty(); ++attempt)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));

    EXPECT_EQ (client.getConnections ("Kalvoren:input_L"), juce::StringArray (play));
    EXPECT_EQ (client.getConnections ("Kalvoren:sidechain_R"), juce::StringArray ("system:capture_1"));
    EXPECT_EQ (client.getConnections ("Kalvoren:output_R"), juce::StringArray (record));
    // input_R was never connected, so nothing may be connected to it after the restart.
    EXPECT_TRUE (client.getConnections ("Kalvoren:input_R").isEmpty());
    const auto second = stopLive();
    ASSERT_EQ (second.exitCode, 0) << second.errors;

    // What the second run kept is what the first was given.
    juce::PropertiesFile settings (settingsFile(), {});
    juce::MemoryBlock state;
    // The settings hold the plug-in state under pluginState as base64, which is decoded before the
    // root element is read.
    ASSERT_TRUE (state.fromBase64Encoding (settings.getValue ("pluginState")));
    const auto xml = SavedStateBlock::readRootElement (state.getData(), state.getSize());
    ASSERT_NE (xml, nullptr);
    // The expected values come from a processor given the same normalised inputs, so any rounding
    // inside the parameters matches.
    KalvorenAudioProcessor expected;
    ParameterValues values;
    values.level = normalised (ParameterTable::level, -4.0);
    values.amount = normalised (ParameterTable::amount, 60.0);
    values.applyTo (expected);
    EXPECT_FLOAT_EQ ((float) xml->getDoubleAttribute (ParameterTable::level.savedAttribute), expected.getLevelParameter().get());
    EXPECT_FLOAT_EQ ((float) xml->getDoubleAttribute (ParameterTable::amount.savedAttribute), expected.getAmountParameter().get());
    // Sense was never given, so it must be saved at its default.
    EXPECT_FLOAT_EQ ((float) xml->getDoubleAttribute (ParameterTable::sense.savedAttribute), ParameterTable::sense.defaultValue);
}

TEST_F (LiveFixture, RefusesWhatItCannotRunWithAClearMessage)
{
    // Points the program at a server name that no server uses, so the first case finds none.
    setenv ("JACK_DEFAULT_SERVER", "kalvoren-test-no-such-server", 1);
    const auto notState = folder.getChildFile ("not-a-state.fxp");
    // A text file with an .fxp name whose content is not a saved state.
    ASSERT_TRUE (notState.replaceWithText ("CcnK and more"));

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* message;
    };

    // Failures at run time, such as no server or an unusable state file, exit with 1. Bad command
    // lines exit with 2.
    const Case cases[] = {
        { { "--headless" }, 1, "no JACK server is running" },
        { { "--headless", "--state", notState.getFullPathName() }, 1, "not a saved state of Kalvoren" },
        { { "--headless", "--state", folder.getChildFile ("missing").getFullPathName() }, 1, "missing, empty or unreadable" },
        { { "--headless", "--level", "3" }, 2, "--level 3: out of range, Level goes from -12.00 dB to 0.00 dB" },
        { { "--headless", "--amount", "lots" }, 2, "--amount lots: not a number" },
        { { "--headless", "--state" }, 2, "option --state needs a value" },
        { { "--output", "x.wav" }, 2, "unknown argument --output" },
    };

    for (const auto& item : cases)
    {
        // Each case is a separate run of the program to its exit, so one case's failure cannot
        // affect the next.
        const auto result = ToolProcess::run (KALVOREN_LIVE_PROGRAM, folder, item.arguments);
        EXPECT_EQ (result.exitCode, item.exitCode) << item.arguments.joinIntoString (" ");
        EXPECT_TRUE (result.errors.contains (item.message)) << item.arguments.joinIntoString (" ") << ": " << result.errors;
    }

    // A run that could not start remembers nothing of it.
    EXPECT_FALSE (settingsFile().exists());
    unsetenv ("JACK_DEFAULT_SERVER");
}

TEST_F (LiveFixture, WindowShowsThePluginWhileItPlaysOnJack)
{
    // Fails straight away without a display, since the window check needs one.
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()) << "needs a display (xvfb-run)";
    JackServer server (folder, 256);
    ASSERT_TRUE (server.isRunning()) << server.getLog();
    // With no arguments and a display present, the program is expected to open its window.
    startLive ({});
    JackTestClient client (0, 0);
    ASSERT_TRUE (waitForPorts (client)) << stopLive().errors;

    ToolProcess::Result search;

    // Polls xdotool up to 100 times, 100 ms apart, until it lists a visible window titled exactly
    // "Kalvoren Live".
    for (int attempt = 0; attempt < 100 && search.output.trim().isEmpty(); ++attempt)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        search = ToolProcess::run ("/usr/bin/xdotool", folder, { "search", "--onlyvisible", "--name", "^Kalvoren Live$" });
    }

    EXPECT_TRUE (search.output.trim().isNotEmpty()) << "no window titled Kalvoren Live";
    const auto result = stopLive();
    EXPECT_EQ (result.exitCode, 0) << result.errors;

    // A device the user never chose is not pinned: the next start picks the default again.
    juce::PropertiesFile settings (settingsFile(), {});
    // The plug-in state is stored even though the run was given no options.
    EXPECT_TRUE (settings.containsKey ("pluginState"));
    EXPECT_FALSE (settings.containsKey ("audioSetup"));
}
