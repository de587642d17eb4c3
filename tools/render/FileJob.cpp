#include "FileJob.h"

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

void FileJob::run()
{
    state = State::running;
    const auto result = render();

    if (result.wasOk())
        state = State::done;
    else
    {
        error = result.getErrorMessage();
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

    juce::String loadError;
    auto session = PluginSession::load (plan.plugin, target.sampleRate, plan.blockSize, loadError);

    if (session == nullptr)
        return juce::Result::fail ("plug-in " + plan.plugin.getFullPathName() + ": " + loadError);

    if (auto result = session->setMainChannels (target.channels); result.failed())
        return result;

    monoOnStereo = session->isMonoOnStereo();

    if (sideChainReader != nullptr && session->getSideChainChannels() == 0)
        return juce::Result::fail ("plug-in " + plan.plugin.getFullPathName() + ": has no side-chain input");

    if (! plan.state.isEmpty())
        if (auto result = session->loadState (plan.state); result.failed())
            return result;

    if (auto result = session->applyParameters (plan.parameters); result.failed())
        return result;

    session->prepare (target.sampleRate, plan.blockSize);

    if (auto result = createFolderFor (target.output); result.failed())
        return result;

    // The output appears under its name only when complete; an interrupted run leaves at
    // most a hidden temporary file, and the destructor removes it on any early return.
    const juce::TemporaryFile temporary (target.output, juce::TemporaryFile::useHiddenFile);
    LevelStatistics statistics (target.sampleRate);

    {
        auto stream = temporary.getFile().createOutputStream();

        if (stream == nullptr)
            return juce::Result::fail ("cannot write " + temporary.getFile().getFullPathName());

        auto* format = formats.findFormatForFileExtension (target.formatName);
        const auto metadata = target.formatName == "wav" ? reader->metadataValues : juce::StringPairArray();
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), target.sampleRate, (unsigned int) target.channels, target.bitDepth, metadata, 0));

        if (writer == nullptr)
            return juce::Result::fail ("cannot write " + target.formatName.toUpperCase() + " at " + juce::String (target.bitDepth) + " bits and " + juce::String (target.sampleRate) + " Hz");

        stream.release(); // the writer owns it now

        if (auto result = renderInto (*writer, *reader, sideChainReader.get(), *session, statistics); result.failed())
            return result;

        writer.reset();
    }

    if (auto result = moveIntoPlace (temporary.getFile(), target.output); result.failed())
        return result;

    summary = statistics.summarise();
    return writePlot (statistics);
}

juce::Result FileJob::renderInto (juce::AudioFormatWriter& writer, juce::AudioFormatReader& reader, juce::AudioFormatReader* sideChainReader, PluginSession& session, LevelStatistics& statistics)
{
    const int channels = target.channels;
    const int blockSize = plan.blockSize;
    const int sideChainStart = session.getSideChainStart();
    const int sideChainChannels = session.getSideChainChannels();

    juce::AudioBuffer<float> work (session.getBufferChannels(), blockSize);
    juce::AudioBuffer<float> dry (channels, blockSize);
    juce::AudioBuffer<float> key (2, blockSize);

    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (juce::int64 position = 0; position < target.length; position += blockSize)
    {
        if (cancelRequested.load())
            return juce::Result::fail ("interrupted");

        const int length = (int) juce::jmin ((juce::int64) blockSize, target.length - position);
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

        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), work.getNumChannels(), length);
        session.process (block);
        statistics.add (dry, work, channels, length);

        if (! writer.writeFromFloatArrays (work.getArrayOfReadPointers(), channels, length))
            return juce::Result::fail ("write error in " + target.output.getParentDirectory().getFullPathName() + " (disk full?)");

        progress = (double) (position + length) / (double) target.length;
    }

    statistics.finish();

    const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    speed = (double) target.length / target.sampleRate / juce::jmax (seconds, 1.0e-6);
    return juce::Result::ok();
}

juce::Result FileJob::writePlot (const LevelStatistics& statistics) const
{
    if (! target.plot.has_value())
        return juce::Result::ok();

    if (auto result = createFolderFor (*target.plot); result.failed())
        return result;

    const juce::TemporaryFile temporary (*target.plot, juce::TemporaryFile::useHiddenFile);
    const LevelPlot plot (statistics.getPoints(), summary, target.input.getFileName());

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

    return juce::Result::fail ("cannot move the result to " + destination.getFullPathName() + ": " + juce::String (std::strerror (errno)));
}
