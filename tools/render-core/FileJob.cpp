/*
 * Renders one target. It opens the input, decoding media input to a hidden float WAV first, loads
 * and prepares the plug-in, and streams the input through it. With no loudness goal, limiter or
 * encoding, the ride writes the output directly. Otherwise the ride goes to a hidden float WAV,
 * and deliver() replays it with gain, optional limiter and dips, one or more times while a
 * LoudnessSearch or the encoded-output loop converges. The result is written to a hidden temporary
 * file that is synced and then moved or linked into place, or copied to standard output. run()
 * records state, duration and error; the measurements, loudness figures and an optional plot are
 * kept for the caller.
 */
#include "FileJob.h"

#include "BackgroundMeasurement.h"
#include "CheckedOutputFile.h"
#include "EncoderProbe.h"
#include "FileMeasurements.h"
#include "LevelPlot.h"
#include "LoudnessSearch.h"
#include "MediaOutput.h"
#include "PluginSession.h"
#include "SampleQuantiser.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

FileJob::FileJob (const RenderPlan& planToUse, const RenderPlan::Target& targetToUse, const std::atomic<bool>& cancelRequestedFlag)
    : plan (planToUse)
    , target (targetToUse)
    , cancelRequested (cancelRequestedFlag)
{
}

// A failure that comes after cancellation was requested counts as cancelled, whatever message
// render() gave.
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
        state = cancelRequested.load() ? State::cancelled : State::failed;
    }
}

// Every step returns at its first failure. The temporary output is deleted by its destructor on
// any such return.
juce::Result FileJob::render()
{
    Sources sources;

    if (auto result = createFolderFor (target.output); result.failed())
        return result;

    if (auto result = openSources (sources); result.failed())
        return result;

    const auto measurements = FileMeasurements::create (target.channels, target.sampleRate);

    if (measurements == nullptr)
        return juce::Result::fail ("cannot measure the loudness of " + juce::String (target.channels) + " channels at "
                                   + juce::String (target.sampleRate) + " Hz");

    std::unique_ptr<PluginSession> session;

    if (auto result = startSession (session); result.failed())
        return result;

    // The output appears under its name only when complete; an interrupted run leaves at
    // most hidden temporary files, and their destructors remove them on any early return.
    const juce::TemporaryFile temporary (target.output, juce::TemporaryFile::useHiddenFile);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // A loudness goal, a limiter ceiling or an encoding each need the ride's loudness or a second
    // output stage; only when none is set does the plug-in write the output directly.
    const bool twoStages = plan.loudness.has_value() || target.limiterCeilingDbtp.has_value() || target.encoding.has_value();

    if (auto result = twoStages ? renderInTwoStages (sources, *session, *measurements, temporary.getFile())
                                : renderDirect (sources, *session, *measurements, temporary.getFile());
        result.failed())
        return result;

    measurements->finish();
    progress = 1.0;

    const double renderSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    // A real-time factor: 600 s of audio rendered in 20 s gives 30. The jmax keeps an almost
    // instant render from dividing by zero.
    speed = (double) target.length / target.sampleRate / juce::jmax (renderSeconds, 1.0e-6);

    if (auto result =
            target.toStandardOutput ? copyToStandardOutput (temporary.getFile()) : moveIntoPlace (temporary.getFile(), target.output);
        result.failed())
        return result;

    // The summary and loudness figures are filled only after the output is in place, so a failed
    // move leaves them unset.
    summary = measurements->getLevels().summarise();
    loudness.input = measurements->getInputLoudness().getFigures();
    loudness.output = measurements->getOutputLoudness().getFigures();
    loudness.inputNonFinite = measurements->getInputNonFinite();
    loudness.outputNonFinite = measurements->getOutputNonFinite();
    return writePlot (*measurements);
}

juce::Result FileJob::openSources (Sources& sources)
{
    juce::AudioFormatManager formats;
    RenderPlan::registerFormats (formats);

    // The files were read when the run was planned; what fails now is most likely the opening
    // itself (too many files open at once), and the system's reason says so.
    const auto whyNot = [] (const juce::File& file)
    {
        const juce::FileInputStream stream (file);
        return stream.failedToOpen() ? ": " + stream.getStatus().getErrorMessage() : juce::String();
    };

    if (target.media.has_value())
    {
        if (auto result = decodeInput (sources); result.failed())
            return result;
    }
    else
        sources.input.reset (formats.createReaderFor (target.input));

    // Covers both a reader that could not be created and a decoded WAV that could not be read
    // back.
    if (sources.input == nullptr)
        return juce::Result::fail ("cannot read " + RenderPlan::describeInput (target) + whyNot (target.input));

    if (plan.sideChain.has_value())
    {
        // An unreadable side-chain fails the whole job rather than being skipped.
        sources.sideChain.reset (formats.createReaderFor (*plan.sideChain));

        if (sources.sideChain == nullptr)
            return juce::Result::fail ("cannot read side-chain " + plan.sideChain->getFullPathName() + whyNot (*plan.sideChain));
    }

    return juce::Result::ok();
}

juce::Result FileJob::decodeInput (Sources& sources)
{
    std::unique_ptr<MediaInput> media;

    if (auto result = MediaInput::open (target.input, plan.audioStream, media); result.failed())
        return juce::Result::fail ("input " + RenderPlan::describeInput (target) + ": " + result.getErrorMessage());

    // Decoded once, into float beside the output: the ride and the measurements read it as
    // they read a WAV file, and its length is then known to the frame.
    sources.decoded = std::make_unique<juce::TemporaryFile> (target.output, juce::TemporaryFile::useHiddenFile);
    std::unique_ptr<CheckedOutputFile> decodedFile;

    if (auto result = createWriter (sources.decoded->getFile(), "wav", 32, {}, decodedFile); result.failed())
        return result;

    bool writeFailed = false;
    // Returns false to stop decoding on a failed write or on cancellation; writeFailed tells the
    // two apart afterwards.
    const auto take = [&] (const float* const* channels, int numSamples)
    {
        writeFailed = ! decodedFile->getWriter().writeFromFloatArrays (channels, target.channels, numSamples);
        return ! writeFailed && ! cancelRequested.load();
    };

    // decodeOutcome is kept as a member: deliverOnce later reads its startFrame.
    const auto decoded = media->decode (take, decodeOutcome);

    // The file is closed before the decode result is looked at, so the writer's last writes happen
    // and their failures are seen. A write error is reported ahead of cancellation or a decode
    // error.
    if (auto result = decodedFile->close(); result.failed() || writeFailed)
        return writeError (result.failed() ? result : decodedFile->getStatus());

    if (cancelRequested.load())
        return juce::Result::fail ("interrupted");

    if (decoded.failed())
        return juce::Result::fail ("input " + RenderPlan::describeInput (target) + ": " + decoded.getErrorMessage());

    if (decodeOutcome.frames == 0)
        return juce::Result::fail ("input " + RenderPlan::describeInput (target) + ": contains no audio");

    // The planned length is replaced by the frames actually decoded.
    target.length = decodeOutcome.frames;

    // A header announcing clearly more than decodes: the file was cut short.
    if (target.media->announcedFrames > target.length + (juce::int64) (target.sampleRate / 10.0))
        target.headerLength = target.media->announcedFrames;

    juce::WavAudioFormat wav;
    // The reader owns the stream. A reader that fails to open leaves sources.input null, which
    // openSources reports.
    sources.input.reset (wav.createReaderFor (sources.decoded->getFile().createInputStream().release(), true));
    return juce::Result::ok();
}

juce::Result FileJob::startSession (std::unique_ptr<PluginSession>& session)
{
    juce::String loadError;
    session = PluginSession::load (plan.plugin, target.sampleRate, plan.blockSize, loadError);

    if (session == nullptr)
        return juce::Result::fail ("plug-in " + plan.plugin.getFullPathName() + ": " + loadError);

    if (auto result = session->setMainChannels (target.channels); result.failed())
        return result;

    monoOnStereo = session->isMonoOnStereo();

    // A plan with a side-chain needs a plug-in that exposes side-chain channels.
    if (plan.sideChain.has_value() && session->getSideChainChannels() == 0)
        return juce::Result::fail ("plug-in " + plan.plugin.getFullPathName() + ": has no side-chain input");

    // An empty state leaves the plug-in as loaded; the parameters are applied on top in either
    // case.
    if (! plan.state.isEmpty())
        if (auto result = session->loadState (plan.state); result.failed())
            return result;

    if (auto result = session->applyParameters (plan.parameters); result.failed())
        return result;

    // prepare() comes last, after the channel layout, state and parameters are set.
    session->prepare (target.sampleRate, plan.blockSize);
    return juce::Result::ok();
}

juce::StringPairArray FileJob::metadataFor (const Sources& sources) const
{
    // Input metadata is carried over only into WAV output; other formats get none.
    return target.formatName == "wav" ? sources.input->metadataValues : juce::StringPairArray();
}

// A single pass: the ride writes the final file at the target bit depth and hands the dry and the
// processed blocks to the measurements on this thread. Non-finite samples are not silenced here.
juce::Result FileJob::renderDirect (Sources& sources, PluginSession& session, FileMeasurements& measurements, const juce::File& destination)
{
    std::unique_ptr<CheckedOutputFile> outputFile;

    if (auto result = createWriter (destination, target.formatName, target.bitDepth, metadataFor (sources), outputFile); result.failed())
        return result;

    const auto measureBoth = [&measurements] (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int numSamples)
    { measurements.add (input, output, numSamples); };

    if (auto result = ride (*outputFile, sources, session, measureBoth, 1.0, false); result.failed())
        return result;

    // The writer's last writes happen in close(), so a full disk is caught before the measurements
    // are finished.
    if (auto result = outputFile->close(); result.failed())
        return writeError (result);

    measurements.finishInput();
    measurements.finishOutput();
    return juce::Result::ok();
}

juce::Result
    FileJob::renderInTwoStages (Sources& sources, PluginSession& session, FileMeasurements& measurements, const juce::File& destination)
{
    // The ridden float WAV sits beside the output, hidden. It is removed when this returns, after
    // deliver() has finished with it.
    const juce::TemporaryFile ridden (target.output.getSiblingFile (target.output.getFileNameWithoutExtension() + "-ridden.wav"),
                                      juce::TemporaryFile::useHiddenFile);
    LoudnessMeter::Figures riddenFigures;

    if (auto result = rideToFile (sources, session, measurements, ridden.getFile(), riddenFigures); result.failed())
        return result;

    return deliver (sources, ridden.getFile(), riddenFigures, measurements, destination);
}

juce::Result FileJob::rideToFile (Sources& sources,
                                  PluginSession& session,
                                  FileMeasurements& measurements,
                                  const juce::File& ridden,
                                  LoudnessMeter::Figures& riddenFigures)
{
    // Meters the plug-in's output during the ride; deliver() bases the first gain on these
    // figures.
    const auto riddenLoudness = LoudnessMeter::create (target.channels, target.sampleRate, LoudnessMeter::Scope::integratedAndPeak);

    if (riddenLoudness == nullptr)
        return juce::Result::fail ("out of memory");

    // Float keeps the ride exact and unclipped until the gain is known.
    std::unique_ptr<CheckedOutputFile> outputFile;

    if (auto result = createWriter (ridden, "wav", 32, {}, outputFile); result.failed())
        return result;

    // The input is measured here, the one time it streams past.
    BackgroundMeasurement background (target.channels,
                                      true,
                                      measuringChunkLength,
                                      [&] (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int numSamples)
                                      {
                                          measurements.addInput (input, numSamples);
                                          riddenLoudness->add (output, numSamples);
                                      });
    const auto measure = [&background] (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int numSamples)
    { background.add (input, output, numSamples); };

    // Samples the gain and the limiter cannot scale become silence, as the plug-in makes them
    // when it is on, so that none of them sets the gain or the limiting of the whole file.
    if (auto result = ride (*outputFile, sources, session, measure, rideShareOfProgress, true); result.failed())
        return result;

    if (auto result = outputFile->close(); result.failed())
        return writeError (result);

    background.finish();
    measurements.finishInput();
    riddenLoudness->finish();
    riddenFigures = riddenLoudness->getFigures();
    return juce::Result::ok();
}

juce::Result FileJob::deliver (const Sources& sources,
                               const juce::File& ridden,
                               const LoudnessMeter::Figures& riddenFigures,
                               FileMeasurements& measurements,
                               const juce::File& destination)
{
    // An encoder runs once for the output kept: the passes only measure.
    const bool encoded = target.encoding.has_value();

    // Without a limiter the gain follows from the ridden figures alone, so a single delivery (or
    // the encoded loop) is enough.
    if (! target.limiterCeilingDbtp.has_value())
    {
        if (plan.loudness.has_value())
            loudness.targetGain = plan.loudness->gainFor (riddenFigures);

        // Without a loudness goal the gain is 0 dB. No ceiling is set, and the dips start empty at
        // the target's rate.
        const Delivery delivery { loudness.targetGain.has_value() ? loudness.targetGain->gainDb : 0.0, {}, GainDips (target.sampleRate) };
        return encoded ? deliverEncoded (sources, ridden, delivery, measurements, destination)
                       : deliverOnce (sources, ridden, delivery, measurements, &destination, progress.load(), 1.0);
    }

    auto goal = plan.loudness.has_value() ? std::optional<double> (plan.loudness->integratedLufs) : std::nullopt;
    auto ceilingDbtp = *target.limiterCeilingDbtp;

    // The probe runs only for encoded outputs long enough to be worth it.
    if (encoded && EncoderProbe::isWorthwhile (target.length, target.sampleRate))
    {
        // The encoder is tried on excerpts at the search's first guess; the search then aims
        // at what the encoder will make of its result: a goal raised by the loudness the
        // encoder loses, a ceiling lowered by its overshoot.
        const LoudnessSearch firstGuess (goal, ceilingDbtp, riddenFigures);
        EncoderProbe::Shift shift;

        if (auto result = probeEncoder (ridden, firstGuess.getGainDb(), firstGuess.getLimiterCeilingDbtp(), shift); result.failed())
            return result;

        loudness.encoderLoudnessShiftLu = shift.loudnessLu;

        // Only a loss beyond the tolerance moves the goal. A goal of −16 LUFS and a shift of −0.6
        // LU give a goal of −15.4, so the encoded file lands near −16.
        if (goal.has_value() && std::abs (shift.loudnessLu) > loudnessToleranceLu)
            *goal -= shift.loudnessLu;

        if (shift.truePeakDb > 0.0)
        {
            // The ceiling is lowered by the overshoot plus overshootMarginDb. A probe with no
            // overshoot leaves it as it is.
            loudness.ceilingLoweredDb = shift.truePeakDb + overshootMarginDb;
            ceilingDbtp -= loudness.ceilingLoweredDb;
        }
    }

    LoudnessSearch search (goal, ceilingDbtp, riddenFigures);
    std::optional<Delivery> written;

    // For encoded outputs the passes write nothing (null destination) and only measure;
    // deliverEncoded then encodes the delivery they settled on.
    if (auto result = runSearch (sources, ridden, search, written, measurements, encoded ? nullptr : &destination); result.failed())
        return result;

    if (plan.loudness.has_value())
        loudness.targetGain = search.getGain();

    // written always holds a delivery here: it starts empty, so runSearch makes at least one pass
    // before it can return.
    return encoded ? deliverEncoded (sources, ridden, *written, measurements, destination) : juce::Result::ok();
}

// Progress example: starting at 0.6, the first pass runs to 0.6 + 0.4·0.5 = 0.8, and the next to
// 0.8 + 0.2·0.25 = 0.85, so the bar never reaches 1.0 inside the search.
juce::Result FileJob::runSearch (const Sources& sources,
                                 const juce::File& ridden,
                                 LoudnessSearch& search,
                                 std::optional<Delivery>& written,
                                 FileMeasurements& measurements,
                                 const juce::File* destination)
{
    // Every pass writes the output and measures it; the search moves the gain until a pass
    // lands on the target, so the output written last is the one to keep. Each pass takes
    // half of what is left of the progress bar.
    for (double share = 0.5;; share *= 0.5)
    {
        const Delivery wanted { search.getGainDb(), search.getLimiterCeilingDbtp(), GainDips (target.sampleRate) };

        // When the search asks for exactly what the last pass wrote, that pass's output and
        // measurements are already the answer.
        if (written == wanted)
            return juce::Result::ok();

        const auto from = progress.load();

        if (auto result = deliverOnce (sources, ridden, wanted, measurements, destination, from, from + (1.0 - from) * share);
            result.failed())
            return result;

        written = wanted;
        ++loudness.passes;

        // Only an unsettled search is fed the pass's output loudness.
        if (! search.isSettled())
            search.take (measurements.getOutputLoudness().getFigures());
    }
}

juce::Result FileJob::probeEncoder (const juce::File& ridden, double gainDb, double limiterCeilingDbtp, EncoderProbe::Shift& shift) const
{
    // The scratch encode is removed when this returns.
    const juce::TemporaryFile scratch (target.output, juce::TemporaryFile::useHiddenFile);
    const EncoderProbe::Settings settings { ridden,          target.length,     target.sampleRate,
                                            target.channels, *target.encoding,  scratch.getFile(),
                                            gainDb,          limiterCeilingDbtp };
    return EncoderProbe::run (settings, cancelRequested, shift);
}

// Each round writes the encoded file, decodes it back to measure loudness and locate overshoots,
// and corrects the gain, the dips or the ceiling. It stops when both loudness and true peak are
// within bounds, or after maximumEncodes rounds. Each round takes half of the progress left.
juce::Result FileJob::deliverEncoded (const Sources& sources,
                                      const juce::File& ridden,
                                      Delivery delivery,
                                      FileMeasurements& measurements,
                                      const juce::File& destination)
{
    for (;;)
    {
        const auto from = progress.load();

        if (auto result = deliverOnce (sources, ridden, delivery, measurements, &destination, from, from + (1.0 - from) * 0.5);
            result.failed())
            return result;

        ++loudness.encodes;

        // What counts is what a player decodes from the file written.
        OvershootLocator overshoots (target.channels, target.sampleRate, target.limiterCeilingDbtp.value_or (0.0));

        if (auto result = measureWritten (destination, measurements, overshoots); result.failed())
            return result;

        const auto decoded = measurements.getOutputLoudness().getFigures();
        auto& gain = loudness.targetGain;
        // The gain may be moved only with a loudness goal, a measurable decoded result, and a gain
        // that neither the ceiling nor the limiter's reduction held back. Otherwise loudnessMissDb
        // is 0.
        const bool gainFree = plan.loudness.has_value() && gain.has_value() && gain->measurable && ! gain->heldByCeiling
                              && ! gain->heldByLimiterReduction && decoded.isMeasurable();

        if (gain.has_value() && decoded.isMeasurable())
            gain->reachedLufs = decoded.integratedLufs;

        // At the limit the last file written is kept, even if it still misses.
        if (loudness.encodes == maximumEncodes)
            return juce::Result::ok();

        // The encoder moves loudness a little too (LAME drops a pure tone by about 0.5 LU).
        const double loudnessMissDb = gainFree ? plan.loudness->integratedLufs - decoded.integratedLufs : 0.0;
        const double overshootDb = delivery.limiterCeilingDbtp.has_value() ? decoded.truePeakDbtp - *target.limiterCeilingDbtp : -1.0;

        if (overshootDb <= 0.0 && std::abs (loudnessMissDb) <= loudnessToleranceLu)
            return juce::Result::ok();

        // With a goal of −16 LUFS and −16.5 decoded, a miss of 0.5 dB beyond the tolerance is
        // added to the gain. gain holds a value here, because a nonzero miss requires gainFree.
        if (std::abs (loudnessMissDb) > loudnessToleranceLu)
        {
            delivery.gainDb += loudnessMissDb;
            gain->gainDb = delivery.gainDb;
        }

        // Spots over the ceiling are lowered where they are; the ceiling as a whole only where
        // no window shows the overshoot (one between two windows).
        const auto spots = overshoots.getOvershoots();

        // Located overshoots are each dipped by their excess plus overshootMarginDb. Only when
        // none is located is the whole ceiling lowered. A positive overshootDb implies that the
        // delivery has a ceiling.
        if (overshootDb > 0.0 && ! spots.empty())
        {
            for (const auto& spot : spots)
                delivery.dips.deepen (spot.start, spot.length, spot.overDb + overshootMarginDb);

            loudness.spotsLowered = (int) spots.size();
        }
        else if (overshootDb > 0.0)
        {
            *delivery.limiterCeilingDbtp -= overshootDb + overshootMarginDb;
            // Recorded against the target's ceiling, so it totals every lowering so far.
            loudness.ceilingLoweredDb = *target.limiterCeilingDbtp - *delivery.limiterCeilingDbtp;
        }
    }
}

juce::Result FileJob::measureWritten (const juce::File& written, FileMeasurements& measurements, OvershootLocator& overshoots) const
{
    std::unique_ptr<MediaInput> decoder;

    if (auto result = MediaInput::open (written, 0, decoder); result.failed())
        return juce::Result::fail ("cannot read back " + written.getFullPathName() + ": " + result.getErrorMessage());

    // The output measurements are restarted, so they describe the decoded file rather than what
    // was fed to the encoder.
    if (! measurements.restartOutput())
        return juce::Result::fail ("out of memory");

    const auto take = [&] (const float* const* channels, int numSamples)
    {
        const juce::AudioBuffer<float> block (const_cast<float* const*> (channels), target.channels, numSamples);
        measurements.addOutput (block, numSamples);
        overshoots.add (channels, numSamples);
        return ! cancelRequested.load();
    };

    MediaInput::Outcome outcome;

    if (auto result = decoder->decode (take, outcome); result.failed() || outcome.problem.isNotEmpty())
        return juce::Result::fail ("cannot read back " + written.getFullPathName() + ": "
                                   + (result.failed() ? result.getErrorMessage() : outcome.problem));

    if (cancelRequested.load())
        return juce::Result::fail ("interrupted");

    measurements.finishOutput();
    overshoots.finish();
    return juce::Result::ok();
}

juce::Result FileJob::copyToStandardOutput (const juce::File& written) const
{
    const std::unique_ptr<juce::FileInputStream> in (written.createInputStream());

    if (in == nullptr)
        return juce::Result::fail ("cannot read back " + written.getFullPathName());

    // Copies in 64 KiB pieces. Partial writes continue from where they stopped, and writes
    // interrupted by a signal (EINTR) are retried.
    std::vector<char> buffer (1 << 16);

    for (;;)
    {
        const int got = in->read (buffer.data(), (int) buffer.size());

        // Zero or fewer bytes read means the end of the file only if the stream reports it
        // exhausted; otherwise it is a read error.
        if (got <= 0)
            return in->isExhausted() ? juce::Result::ok() : juce::Result::fail ("cannot read back " + written.getFullPathName());

        for (int sent = 0; sent < got;)
        {
            const auto wrote = ::write (plan.standardOutput, buffer.data() + sent, (size_t) (got - sent));

            if (wrote < 0 && errno == EINTR)
                continue;

            if (wrote <= 0)
                return juce::Result::fail ("cannot write to standard output: " + juce::String (std::strerror (errno)));

            sent += (int) wrote;
        }
    }
}

juce::Result FileJob::createWriter (const juce::File& file,
                                    const juce::String& formatName,
                                    int bitDepth,
                                    const juce::StringPairArray& metadata,
                                    std::unique_ptr<CheckedOutputFile>& outputFile) const
{
    juce::AudioFormatManager formats;
    RenderPlan::registerFormats (formats);

    if (auto result = CheckedOutputFile::create (file, outputFile); result.failed())
        return writeError (result);

    // Formats are looked up by the name given, used as a file extension.
    auto* format = formats.findFormatForFileExtension (formatName);

    if (! outputFile->createWriter (*format, target.sampleRate, target.channels, bitDepth, metadata))
        return juce::Result::fail ("cannot write " + formatName.toUpperCase() + " at " + juce::String (bitDepth) + " bits and "
                                   + juce::String (target.sampleRate) + " Hz");

    // Creating the writer may already write a header; a failure there shows only in the status.
    if (auto result = outputFile->getStatus(); result.failed())
        return writeError (result);

    return juce::Result::ok();
}

juce::Result FileJob::write (CheckedOutputFile& outputFile, const juce::AudioBuffer<float>& block, int numSamples) const
{
    // The status carries the system's reason; writeError adds the folder.
    if (! outputFile.getWriter().writeFromFloatArrays (block.getArrayOfReadPointers(), target.channels, numSamples))
        return writeError (outputFile.getStatus());

    return juce::Result::ok();
}

juce::Result FileJob::writeError (const juce::Result& cause) const
{
    // The files written are hidden until complete, so the message names the folder they are in.
    return juce::Result::fail ("write error in " + target.output.getParentDirectory().getFullPathName() + ": "
                               + (cause.failed() ? cause.getErrorMessage() : juce::String ("disk full?")));
}

// Works in blocks of blockSize. Each block reads the main channels into work, copies the
// side-chain key into the plug-in's side-chain channels, keeps a dry copy, processes in place,
// optionally silences non-finite samples, hands dry and processed samples to measure, and writes
// the main channels.
juce::Result FileJob::ride (CheckedOutputFile& outputFile,
                            Sources& sources,
                            PluginSession& session,
                            const Measure& measure,
                            double progressShare,
                            bool silenceUnusable)
{
    auto& reader = *sources.input;
    auto* sideChainReader = sources.sideChain.get();
    const int channels = target.channels;
    const int blockSize = plan.blockSize;
    const int sideChainStart = session.getSideChainStart();
    const int sideChainChannels = session.getSideChainChannels();

    // work has the plug-in's full channel count, side-chain channels included; only the first
    // `channels` of them are read, measured and written.
    juce::AudioBuffer<float> work (session.getBufferChannels(), blockSize);
    juce::AudioBuffer<float> dry (channels, blockSize);
    juce::AudioBuffer<float> key (2, blockSize);

    for (juce::int64 position = 0; position < target.length; position += blockSize)
    {
        if (cancelRequested.load())
            return juce::Result::fail ("interrupted");

        const int length = (int) juce::jmin ((juce::int64) blockSize, target.length - position);
        // Cleared each time, so a short last block, or side-chain channels once the side-chain has
        // ended, start from silence.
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

        // Wraps exactly `length` frames, so the plug-in sees the short last block at its true
        // size.
        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), work.getNumChannels(), length);
        session.process (block);

        if (silenceUnusable)
            NonFiniteCounter::silenceUnusable (work, channels, length);

        measure (dry, work, length);

        if (auto result = write (outputFile, work, length); result.failed())
            return result;

        // With a share of 0.5, a length of 1000 and a first block of 512, progress becomes
        // 0.5·512/1000 = 0.256.
        progress = progressShare * (double) (position + length) / (double) target.length;
    }

    return juce::Result::ok();
}

// With a null destination, a pass only measures. Encoded destinations go through MediaOutput,
// which may copy the input's other streams from decodeOutcome.startFrame. Other destinations get a
// format writer fed through the quantiser. Plain outputs are measured on a background thread;
// encoded ones are measured later by decoding the file.
juce::Result FileJob::deliverOnce (const Sources& sources,
                                   const juce::File& ridden,
                                   const Delivery& delivery,
                                   FileMeasurements& measurements,
                                   const juce::File* destination,
                                   double progressFrom,
                                   double progressTo)
{
    if (! measurements.restartOutput())
        return juce::Result::fail ("out of memory");

    // A pass replaces what the one before it wrote.
    if (destination != nullptr && ! destination->deleteFile())
        return juce::Result::fail ("cannot write " + destination->getFullPathName());

    std::unique_ptr<CheckedOutputFile> outputFile;
    std::unique_ptr<MediaOutput> encoder;

    if (destination != nullptr && target.encoding.has_value())
    {
        const auto& encoding = *target.encoding;
        MediaOutput::Settings settings { *destination,
                                         encoding.muxerName,
                                         encoding.codecId,
                                         encoding.bitRate,
                                         target.sampleRate,
                                         target.channels,
                                         target.input,
                                         target.media.has_value() ? target.media->streamIndex : 0,
                                         encoding.copyOtherStreams,
                                         encoding.copyOtherStreams ? decodeOutcome.startFrame : 0 };

        if (auto result = MediaOutput::create (settings, encoder); result.failed())
            return result;
    }
    else if (destination != nullptr)
    {
        if (auto result = createWriter (*destination, target.formatName, target.bitDepth, metadataFor (sources), outputFile);
            result.failed())
            return result;
    }

    SampleQuantiser quantiser (target.bitDepth);
    BackgroundMeasurement background (
        target.channels,
        false,
        measuringChunkLength,
        [&measurements] (const juce::AudioBuffer<float>&, const juce::AudioBuffer<float>& output, int numSamples)
        { measurements.addOutput (output, numSamples); });

    const auto measureAndWrite = [&] (const juce::AudioBuffer<float>& output, int numSamples)
    {
        // An encoded output is measured as decoded from the file written, not here.
        if (encoder != nullptr)
            return encoder->write (output.getArrayOfReadPointers(), numSamples);

        // The same buffer goes in as input and output: built without input, the background ignores
        // the input.
        background.add (output, output, numSamples);

        // Plain outputs go through the quantiser at the target bit depth before reaching the
        // writer.
        if (outputFile != nullptr && ! quantiser.write (outputFile->getWriter(), output, target.channels, numSamples))
            return writeError (outputFile->getStatus());

        return juce::Result::ok();
    };

    std::optional<TruePeakLimiter> limiter;

    if (auto result = replay (ridden, delivery, measureAndWrite, progressFrom, progressTo, limiter); result.failed())
        return result;

    // The file is closed first, then the background measurement finishes; only after that may
    // measurements be finished on this thread. The encoder is finished last.
    if (outputFile != nullptr)
        if (auto result = outputFile->close(); result.failed())
            return writeError (result);

    background.finish();
    measurements.finishOutput();

    if (encoder != nullptr)
        if (auto result = encoder->finish(); result.failed())
            return result;

    if (limiter.has_value())
    {
        // The limiter's figures come from the pass just finished and replace those of earlier
        // passes.
        loudness.limiter = limiter->getWork();
        loudness.limiterReduction = limiter->getReductionHistory();
    }

    return juce::Result::ok();
}

juce::Result FileJob::replay (const juce::File& ridden,
                              const Delivery& delivery,
                              const Take& take,
                              double progressFrom,
                              double progressTo,
                              std::optional<TruePeakLimiter>& limiter)
{
    // Opening can fail for want of a file descriptor, among others.
    auto stream = std::make_unique<juce::FileInputStream> (ridden);

    if (stream->failedToOpen())
        return juce::Result::fail ("cannot read back " + ridden.getFullPathName() + ": " + stream->getStatus().getErrorMessage());

    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));

    // The ridden file must have exactly the target's length, or the read-back is rejected.
    if (reader == nullptr || reader->lengthInSamples != target.length)
        return juce::Result::fail ("cannot read back " + ridden.getFullPathName());

    const int channels = target.channels;
    const auto gain = (float) juce::Decibels::decibelsToGain (delivery.gainDb);
    // A fresh limiter for every pass, so no state carries over from the pass before.
    limiter.reset();

    if (delivery.limiterCeilingDbtp.has_value())
        limiter.emplace (channels, target.sampleRate, *delivery.limiterCeilingDbtp);

    // The limiter's output runs behind its input: read that far ahead, then silence.
    const int latency = limiter.has_value() ? limiter->getLatency() : 0;
    const SampleQuantiser quantiser (target.bitDepth);
    juce::AudioBuffer<float> wet (channels, replayBlockSize);

    // The loop runs latency frames past the end to flush the limiter. With a length of 1000, a
    // latency of 64 and replayBlockSize 512, positions 0, 512 and 1024 deliver 448, 512 and 40
    // frames: 1000 in all.
    for (juce::int64 position = 0; position < target.length + latency; position += replayBlockSize)
    {
        if (cancelRequested.load())
            return juce::Result::fail ("interrupted");

        const int length = (int) juce::jmin ((juce::int64) replayBlockSize, target.length + latency - position);
        // Clamped to 0 past the file's end, so silence flushes the limiter.
        const int readable = (int) juce::jlimit ((juce::int64) 0, (juce::int64) length, target.length - position);
        wet.clear();

        if (readable > 0 && ! reader->read (wet.getArrayOfWritePointers(), channels, position, readable))
            return juce::Result::fail ("read error in " + ridden.getFullPathName());

        wet.applyGain (0, length, gain);

        if (limiter.has_value())
            limiter->process (wet, length);

        // The number of this block's frames that are still limiter delay: 64 in the first block of
        // the example above, 0 after it.
        const int early = (int) juce::jlimit ((juce::int64) 0, (juce::int64) length, latency - position);

        if (early == length)
            continue;

        juce::AudioBuffer<float> delivered (wet.getArrayOfWritePointers(), channels, early, length - early);
        // Dips are indexed in output frames; the first block's delivered frames start at output
        // frame 0 + 64 - 64 = 0.
        delivery.dips.apply (delivered, channels, position + early - latency, length - early);
        // Quantised before take(), so both the writer and the measurements see the samples the
        // file will hold.
        quantiser.quantise (delivered, channels, length - early);

        if (auto result = take (delivered, length - early); result.failed())
            return result;

        progress = progressFrom + (progressTo - progressFrom) * (double) (position + length) / (double) (target.length + latency);
    }

    return juce::Result::ok();
}

juce::Result FileJob::writePlot (const FileMeasurements& measurements) const
{
    if (! target.plot.has_value())
        return juce::Result::ok();

    if (auto result = createFolderFor (*target.plot); result.failed())
        return result;

    // The plot, like the output, is written hidden and then moved into place.
    const juce::TemporaryFile temporary (*target.plot, juce::TemporaryFile::useHiddenFile);
    const LevelPlot::Loudness curves { measurements.getInputLoudness().getShortTermHistory(),
                                       measurements.getOutputLoudness().getShortTermHistory(),
                                       loudness.input,
                                       loudness.output,
                                       plan.loudness.has_value() ? std::optional<double> (plan.loudness->integratedLufs) : std::nullopt,
                                       loudness.limiter.has_value() ? &loudness.limiterReduction : nullptr };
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

juce::Result FileJob::moveIntoPlace (const juce::File& temporary, const juce::File& destination) const
{
    // Synced first, so that a crash after the rename cannot leave the name without its data.
    if (auto result = CheckedOutputFile::syncToDisk (temporary); result.failed())
        return juce::Result::fail ("cannot write " + destination.getFullPathName() + ": " + result.getErrorMessage());

    const auto from = temporary.getFullPathName().toStdString();
    const auto to = destination.getFullPathName().toStdString();

    // rename() replaces atomically; without --force a hard link claims the name only if it
    // is still free, so a file that appeared during the render is not overwritten either.
    if (plan.force)
    {
        // With --force, rename() replaces any file already under the name.
        if (std::rename (from.c_str(), to.c_str()) == 0)
            return juce::Result::ok();
    }
    else if (::link (from.c_str(), to.c_str()) == 0)
    {
        ::unlink (from.c_str());
        return juce::Result::ok();
    }
    else if (errno == EEXIST)
        return juce::Result::fail ("output " + destination.getFullPathName()
                                   + ": appeared during the render; kept it (use --force to replace it)");
    else if (std::rename (from.c_str(), to.c_str()) == 0) // file systems without hard links
        return juce::Result::ok();

    // errno here comes from whichever call failed last: rename(), or the fallback rename() after a
    // failed link().
    return juce::Result::fail ("cannot move the result to " + destination.getFullPathName() + ": " + juce::String (std::strerror (errno)));
}
