/*
 * Renders one input file through its own plug-in instance and records the outcome. run times
 * render and maps its Result to done, cancelled or failed, using the shared cancel flag to tell an
 * interruption from an error. render opens the input and any side-chain, loads and configures the
 * plug-in and streams blocks through ride. With a loudness target it first rides into a hidden
 * 32-bit float WAV and measures that; deliver then reads it back with one gain applied and writes
 * the final file. moveIntoPlace gives outputs and plots their names only at the end. Progress,
 * speed, summary and loudness figures stay in members for the report.
 */
#include "FileJob.h"

#include "FileMeasurements.h"
#include "LevelPlot.h"
#include "PluginSession.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

FileJob::FileJob (const RenderPlan& planToUse, const RenderPlan::Target& targetToUse, const std::atomic<bool>& cancelRequestedFlag)
    : plan (planToUse)
    , target (targetToUse)
    , cancelRequested (cancelRequestedFlag)
{
}

// seconds covers the whole render, plug-in loading included, whereas speed counts only the audio
// passes.
void FileJob::run()
{
    state = State::running;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto result = render();
    seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

    if (result.wasOk())
        state = State::done;
    else
    {
        error = result.getErrorMessage();
        // Any failure seen after a cancel request counts as cancelled, even one from another cause
        // such as a read error.
        state = cancelRequested.load() ? State::cancelled : State::failed;
    }
}

juce::Result FileJob::render()
{
    juce::AudioFormatManager formats;
    RenderPlan::registerFormats (formats);

    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (target.input));

    if (reader == nullptr)
        return juce::Result::fail ("cannot read " + target.input.getFullPathName());

    std::unique_ptr<juce::AudioFormatReader> sideChainReader;

    if (plan.sideChain.has_value())
    {
        sideChainReader.reset (formats.createReaderFor (*plan.sideChain));

        if (sideChainReader == nullptr)
            return juce::Result::fail ("cannot read side-chain " + plan.sideChain->getFullPathName());
    }

    // Created before the plug-in loads, so a channel count or sample rate the meters reject fails
    // without loading the plug-in.
    const auto measurements = FileMeasurements::create (target.channels, target.sampleRate);

    if (measurements == nullptr)
        return juce::Result::fail ("cannot measure the loudness of " + juce::String (target.channels) + " channels at " + juce::String (target.sampleRate) + " Hz");

    juce::String loadError;
    auto session = PluginSession::load (plan.plugin, target.sampleRate, plan.blockSize, loadError);

    if (session == nullptr)
        return juce::Result::fail ("plug-in " + plan.plugin.getFullPathName() + ": " + loadError);

    if (auto result = session->setMainChannels (target.channels); result.failed())
        return result;

    monoOnStereo = session->isMonoOnStereo();

    // A side-chain file with a plug-in that has no side-chain input is an error rather than being
    // ignored.
    if (sideChainReader != nullptr && session->getSideChainChannels() == 0)
        return juce::Result::fail ("plug-in " + plan.plugin.getFullPathName() + ": has no side-chain input");

    // Same order as checkPlugin: the state first, then the parameters, so the options override the
    // state.
    if (! plan.state.isEmpty())
        if (auto result = session->loadState (plan.state); result.failed())
            return result;

    if (auto result = session->applyParameters (plan.parameters); result.failed())
        return result;

    session->prepare (target.sampleRate, plan.blockSize);

    if (auto result = createFolderFor (target.output); result.failed())
        return result;

    // The output appears under its name only when complete; an interrupted run leaves at
    // most hidden temporary files, and their destructors remove them on any early return.
    const juce::TemporaryFile temporary (target.output, juce::TemporaryFile::useHiddenFile);
    // Named in both paths but written only when there is a loudness target. Its destructor removes
    // it once the job ends.
    const juce::TemporaryFile ridden (target.output.getSiblingFile (target.output.getFileNameWithoutExtension() + "-ridden.wav"), juce::TemporaryFile::useHiddenFile);
    // Only WAV outputs carry over the input's metadata; FLAC gets an empty set.
    const auto metadata = target.formatName == "wav" ? reader->metadataValues : juce::StringPairArray();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (plan.loudness.has_value())
    {
        // Float keeps the ride exact and unclipped until the gain is known.
        const auto riddenLoudness = LoudnessMeter::create (target.channels, target.sampleRate);

        if (riddenLoudness == nullptr)
            return juce::Result::fail ("out of memory");

        if (auto result = createWriter (ridden.getFile(), "wav", 32, {}, writer); result.failed())
            return result;

        const auto measureRidden = [&riddenLoudness] (const juce::AudioBuffer<float>&, const juce::AudioBuffer<float>& output, int numSamples)
        { riddenLoudness->add (output, numSamples); };

        if (auto result = ride (*writer, *reader, sideChainReader.get(), *session, measureRidden, rideShareOfProgress); result.failed())
            return result;

        // Closing the writer finishes the ridden file before deliver reads it back.
        writer.reset();
        riddenLoudness->finish();
        // The gain comes from the loudness after the plug-in, not from the input. targetGain is
        // set here, before deliver reads its gainDb.
        loudness.targetGain = plan.loudness->gainFor (riddenLoudness->getFigures());

        if (auto result = createWriter (temporary.getFile(), target.formatName, target.bitDepth, metadata, writer); result.failed())
            return result;

        // deliver feeds measurements with the input against the final output, so the summary
        // describes the gained file, while the first pass fed only riddenLoudness.
        if (auto result = deliver (*writer, *reader, ridden.getFile(), loudness.targetGain->gainDb, *measurements); result.failed())
            return result;
    }
    else
    {
        if (auto result = createWriter (temporary.getFile(), target.formatName, target.bitDepth, metadata, writer); result.failed())
            return result;

        const auto measureBoth = [&measurements] (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int numSamples)
        { measurements->add (input, output, numSamples); };

        // A share of 1.0 lets this single pass fill the whole progress bar.
        if (auto result = ride (*writer, *reader, sideChainReader.get(), *session, measureBoth, 1.0); result.failed())
            return result;
    }

    // Closing the writer before the move leaves a complete file under the output name.
    writer.reset();
    measurements->finish();

    const double renderSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    // A real-time factor: 441000 samples at 44100 Hz rendered in 2 s gives 5. The one-microsecond
    // floor keeps a zero elapsed time from dividing by zero.
    speed = (double) target.length / target.sampleRate / juce::jmax (renderSeconds, 1.0e-6);

    // The audio is placed before the plot is drawn, so a plot failure fails the job with the
    // output already written.
    if (auto result = moveIntoPlace (temporary.getFile(), target.output); result.failed())
        return result;

    summary = measurements->getLevels().summarise();
    loudness.input = measurements->getInputLoudness().getFigures();
    loudness.output = measurements->getOutputLoudness().getFigures();
    return writePlot (*measurements);
}

// The stream is released to the writer only after the writer exists, so if creation fails the
// unique_ptr still deletes it.
juce::Result FileJob::createWriter (const juce::File& file, const juce::String& formatName, int bitDepth, const juce::StringPairArray& metadata, std::unique_ptr<juce::AudioFormatWriter>& writer) const
{
    juce::AudioFormatManager formats;
    RenderPlan::registerFormats (formats);
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return juce::Result::fail ("cannot write " + file.getFullPathName());

    auto* format = formats.findFormatForFileExtension (formatName);
    writer.reset (format->createWriterFor (stream.get(), target.sampleRate, (unsigned int) target.channels, bitDepth, metadata, 0));

    if (writer == nullptr)
        return juce::Result::fail ("cannot write " + formatName.toUpperCase() + " at " + juce::String (bitDepth) + " bits and " + juce::String (target.sampleRate) + " Hz");

    stream.release(); // the writer owns it now
    return juce::Result::ok();
}

// Writes only target.channels channels. The work buffer can carry extra side-chain channels after
// the main ones, and those never reach the file.
juce::Result FileJob::write (juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& block, int numSamples) const
{
    if (! writer.writeFromFloatArrays (block.getArrayOfReadPointers(), target.channels, numSamples))
        return juce::Result::fail ("write error in " + target.output.getParentDirectory().getFullPathName() + " (disk full?)");

    return juce::Result::ok();
}

// Each block: clear work, read the input into its first channels, copy in the side-chain, keep a
// dry copy, process, measure, write and update progress. The last block is shorter: 1000 samples
// with a block size of 512 gives blocks of 512 and 488.
juce::Result FileJob::ride (juce::AudioFormatWriter& writer, juce::AudioFormatReader& reader, juce::AudioFormatReader* sideChainReader, PluginSession& session, const Measure& measure, double progressShare)
{
    const int channels = target.channels;
    const int blockSize = plan.blockSize;
    const int sideChainStart = session.getSideChainStart();
    const int sideChainChannels = session.getSideChainChannels();

    juce::AudioBuffer<float> work (session.getBufferChannels(), blockSize);
    juce::AudioBuffer<float> dry (channels, blockSize);
    juce::AudioBuffer<float> key (2, blockSize);

    for (juce::int64 position = 0; position < target.length; position += blockSize)
    {
        if (cancelRequested.load())
            return juce::Result::fail ("interrupted");

        const int length = (int) juce::jmin ((juce::int64) blockSize, target.length - position);
        // Clearing leaves silence wherever the reads do not write, including the side-chain
        // channels once the side-chain has ended.
        work.clear();

        if (! reader.read (work.getArrayOfWritePointers(), channels, position, length))
            return juce::Result::fail ("read error in " + target.input.getFullPathName());

        if (sideChainReader != nullptr && position < sideChainReader->lengthInSamples)
        {
            // Past its end the reader gives silence, which pads a shorter side-chain.
            const int keyChannels = (int) sideChainReader->numChannels;
            sideChainReader->read (key.getArrayOfWritePointers(), keyChannels, position, length);

            for (int channel = 0; channel < sideChainChannels; ++channel)
                work.copyFrom (sideChainStart + channel, 0, key, juce::jmin (channel, keyChannels - 1), 0, length);
        }

        for (int channel = 0; channel < channels; ++channel)
            dry.copyFrom (channel, 0, work, channel, 0, length);

        // A view of the first length samples of work, with no copy, so the plug-in sees only the
        // valid part of a short last block and processes into work.
        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), work.getNumChannels(), length);
        session.process (block);
        // work now holds the processed signal, so the measurement compares the dry input with the
        // plug-in's output.
        measure (dry, work, length);

        if (auto result = write (writer, work, length); result.failed())
            return result;

        progress = progressShare * (double) (position + length) / (double) target.length;
    }

    return juce::Result::ok();
}

// Reads the input and the ridden file in step, multiplies the ridden audio by one fixed gain,
// measures the input against the result and writes it. A gain of -6 dB gives a factor of about
// 0.501. A length mismatch fails before anything is written.
juce::Result FileJob::deliver (juce::AudioFormatWriter& writer, juce::AudioFormatReader& input, const juce::File& ridden, double gainDb, FileMeasurements& measurements)
{
    juce::WavAudioFormat wav;
    // The reader takes ownership of the stream (the true argument), hence the release.
    const std::unique_ptr<juce::AudioFormatReader> riddenReader (wav.createReaderFor (ridden.createInputStream().release(), true));

    if (riddenReader == nullptr || riddenReader->lengthInSamples != target.length)
        return juce::Result::fail ("cannot read back " + ridden.getFullPathName());

    const int channels = target.channels;
    const int blockSize = plan.blockSize;
    const auto gain = (float) juce::Decibels::decibelsToGain (gainDb);
    juce::AudioBuffer<float> dry (channels, blockSize), wet (channels, blockSize);

    for (juce::int64 position = 0; position < target.length; position += blockSize)
    {
        if (cancelRequested.load())
            return juce::Result::fail ("interrupted");

        const int length = (int) juce::jmin ((juce::int64) blockSize, target.length - position);

        if (! input.read (dry.getArrayOfWritePointers(), channels, position, length)
            || ! riddenReader->read (wet.getArrayOfWritePointers(), channels, position, length))
            return juce::Result::fail ("read error in " + target.input.getFullPathName() + " or " + ridden.getFullPathName());

        wet.applyGain (0, length, gain);
        measurements.add (dry, wet, length);

        if (auto result = write (writer, wet, length); result.failed())
            return result;

        // Continues from where ride stopped: with a share of 0.5, a half-delivered file shows
        // 0.75.
        progress = rideShareOfProgress + (1.0 - rideShareOfProgress) * (double) (position + length) / (double) target.length;
    }

    return juce::Result::ok();
}

// Draws into a hidden temporary file and places it like the audio output. The target loudness line
// is drawn only when the plan has a loudness target.
juce::Result FileJob::writePlot (const FileMeasurements& measurements) const
{
    if (! target.plot.has_value())
        return juce::Result::ok();

    if (auto result = createFolderFor (*target.plot); result.failed())
        return result;

    const juce::TemporaryFile temporary (*target.plot, juce::TemporaryFile::useHiddenFile);
    const LevelPlot::Loudness curves { measurements.getInputLoudness().getShortTermHistory(),
                                       measurements.getOutputLoudness().getShortTermHistory(),
                                       loudness.input,
                                       loudness.output,
                                       plan.loudness.has_value() ? std::optional<double> (plan.loudness->integratedLufs) : std::nullopt };
    const LevelPlot plot (measurements.getLevels().getPoints(), summary, curves, target.input.getFileName());

    if (auto result = plot.writePng (temporary.getFile()); result.failed())
        return result;

    return moveIntoPlace (temporary.getFile(), *target.plot);
}

juce::Result FileJob::createFolderFor (const juce::File& file)
{
    const auto folder = file.getParentDirectory();

    // Jobs running side by side may create the same folder at once; a creation that fails
    // because another job got there first still leaves the folder that is needed.
    if (! folder.isDirectory() && folder.createDirectory().failed() && ! folder.isDirectory())
        return juce::Result::fail ("cannot create folder " + folder.getFullPathName());

    return juce::Result::ok();
}

// After link succeeds, unlink removes the temporary name. On every success path the temporary's
// own destructor then finds nothing left to delete.
juce::Result FileJob::moveIntoPlace (const juce::File& temporary, const juce::File& destination) const
{
    const auto from = temporary.getFullPathName().toStdString();
    const auto to = destination.getFullPathName().toStdString();

    // rename() replaces atomically; without --force a hard link claims the name only if it
    // is still free, so a file that appeared during the render is not overwritten either.
    if (plan.force)
    {
        if (std::rename (from.c_str(), to.c_str()) == 0)
            return juce::Result::ok();
    }
    else if (::link (from.c_str(), to.c_str()) == 0)
    {
        ::unlink (from.c_str());
        return juce::Result::ok();
    }
    else if (errno == EEXIST)
        return juce::Result::fail ("output " + destination.getFullPathName() + ": appeared during the render; kept it (use --force to replace it)");
    else if (std::rename (from.c_str(), to.c_str()) == 0) // file systems without hard links
        return juce::Result::ok();

    // Reached when rename under --force fails, or when both link and the fallback rename fail.
    // strerror describes the errno of the last call.
    return juce::Result::fail ("cannot move the result to " + destination.getFullPathName() + ": " + juce::String (std::strerror (errno)));
}
