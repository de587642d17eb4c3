/*
 * Gathers a run into one JSON value for the report and writes it out. The constructor records when
 * the run began, and setPlugin stores the plug-in and its parameter values. build then walks every
 * job through describeFile and adds the settings, overall status and error, and write saves the
 * result. Fields without a meaningful figure are left as void vars, which are written as null.
 * Until setPlugin is called, plugin and parameters stay void.
 */
#include "RunReport.h"

#include "CheckedOutputFile.h"
#include "ParameterScale.h"
#include "SummaryPrinter.h"

#include <cmath>

namespace
{
// Builds a JSON object from name/value pairs in the given order; a later duplicate name replaces
// the earlier value.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* result = new juce::DynamicObject();

    for (const auto& [name, value] : properties)
        result->setProperty (name, value);

    // The var holds the reference-counted object, so the raw new needs no matching delete.
    return juce::var (result);
}

// A cancelled job reads as interrupted, the same word describeStatus uses for exit code 130. A
// waiting job falls out of the switch to not started.
juce::String describeState (FileJob::State state)
{
    switch (state)
    {
        case FileJob::State::done:
            return "done";
        case FileJob::State::failed:
            return "failed";
        case FileJob::State::cancelled:
            return "interrupted";
        case FileJob::State::running:
            return "running";
        case FileJob::State::waiting:
            break;
    }

    return "not started";
}
} // namespace

RunReport::RunReport (const RenderPlan& planToReport, int jobsInUse)
    : plan (planToReport)
    , jobs (jobsInUse)
    , started (juce::Time::getCurrentTime())
    , startedMilliseconds (juce::Time::getMillisecondCounterHiRes())
{
}

juce::var RunReport::number (double value, int decimals)
{
    // JSON has no infinity; the loudness of silence is reported as no figure at all.
    const double scale = std::pow (10.0, decimals);
    // Rounds to the given decimals: -23.456 with 2 gives -2345.6, rounded to -2346, so -23.46.
    // Infinite or NaN values become a void var.
    return std::isfinite (value) ? juce::var (std::round (value * scale) / scale) : juce::var();
}

juce::var RunReport::path (const std::optional<juce::File>& file)
{
    return file.has_value() ? juce::var (file->getFullPathName()) : juce::var();
}

// Only 0, 1 and 130 have their own words; every other exit code is reported as bad input.
juce::String RunReport::describeStatus (int exitCode)
{
    switch (exitCode)
    {
        case 0:
            return "done";
        case 1:
            return "failed";
        case 130:
            return "interrupted";
        default:
            return "bad input";
    }
}

void RunReport::setPlugin (const juce::PluginDescription& description, const std::vector<PluginSession::ParameterState>& states)
{
    // The file recorded is the plan's path, not one taken from the description.
    plugin = object ({ { "name", description.name },
                       { "version", description.version },
                       { "manufacturer", description.manufacturerName },
                       { "file", plan.plugin.getFullPathName() } });

    juce::Array<juce::var> list;

    for (const auto& state : states)
    {
        // Parameters without a scale get a null value and unit. The normalised figure keeps four
        // decimals, and the text is passed through as given.
        const auto* scale = ParameterScale::forParameter (state.name);
        list.add (object ({ { "name", state.name },
                            { "normalised", number (state.normalised, 4) },
                            { "value", scale != nullptr ? number (scale->fromNormalised (state.normalised)) : juce::var() },
                            { "unit", scale != nullptr ? juce::var (scale->getUnit()) : juce::var() },
                            { "text", state.text } }));
    }

    parameters = list;
}

juce::var RunReport::describeSettings() const
{
    juce::var loudness;

    // Without a loudness target the whole entry stays null, and an empty preset name is null
    // rather than an empty string.
    if (plan.loudness.has_value())
        loudness = object ({ { "preset", plan.loudness->presetName.isNotEmpty() ? juce::var (plan.loudness->presetName) : juce::var() },
                             { "integratedLufs", number (plan.loudness->integratedLufs) },
                             { "truePeakCeilingDbtp", number (plan.loudness->truePeakDbtp) } });

    return object ({ { "parameters", parameters },
                     { "stateFile", path (plan.stateFile) },
                     { "saveStateFile", path (plan.saveState) },
                     { "sideChainFile", path (plan.sideChain) },
                     { "loudnessTarget", loudness },
                     { "blockSize", plan.blockSize },
                     { "jobs", jobs },
                     { "force", plan.force } });
}

juce::var
    RunReport::describeFigures (const LoudnessMeter::Figures& loudness, double peakDb, const LevelStatistics::Summary& summary, bool output)
{
    // Spread, low and high exist only when the summary found signal, and output picks the output
    // side of the summary instead of the input side. A peak at or below -199 dB is replaced with
    // nothingHeard.
    const bool spread = summary.hasSignal;
    return object ({ { "integratedLufs", number (loudness.integratedLufs) },
                     { "loudnessRangeLu", number (loudness.rangeLu) },
                     { "truePeakDbtp", number (loudness.truePeakDbtp) },
                     { "maxShortTermLufs", number (loudness.maxShortTermLufs) },
                     { "samplePeakDbfs", number (peakDb > -199.0 ? peakDb : LoudnessMeter::nothingHeard) },
                     { "levelSpreadDb", spread ? number (output ? summary.outputSpreadDb() : summary.inputSpreadDb()) : juce::var() },
                     { "levelLowDbfs", spread ? number (output ? summary.outputLowDb : summary.inputLowDb) : juce::var() },
                     { "levelHighDbfs", spread ? number (output ? summary.outputHighDb : summary.inputHighDb) : juce::var() } });
}

juce::var RunReport::describeNonFinite (const NonFiniteCounter& counter, double sampleRate)
{
    // With no bad samples the result is a plain 0 rather than an object. Example: a first bad
    // frame of 24000 at 48000 Hz gives firstSeconds 0.5.
    if (counter.getCount() == 0)
        return (juce::int64) 0;

    return object ({ { "count", counter.getCount() },
                     { "firstFrame", counter.getFirstFrame() },
                     { "firstSeconds", number ((double) counter.getFirstFrame() / sampleRate) } });
}

juce::var RunReport::describeFile (const FileJob& job) const
{
    const auto& target = job.getTarget();
    const bool done = job.getState() == FileJob::State::done;
    const auto& summary = job.getSummary();
    const auto& loudness = job.getLoudness();

    // These three stay null unless the job finished. rideGain also needs signal, and the other two
    // need the job to hold a target gain or limiter record.
    juce::var rideGain, targetGain, limiter;

    if (done && summary.hasSignal)
        rideGain = object ({ { "minimumDb", number (summary.gainMinDb) },
                             { "maximumDb", number (summary.gainMaxDb) },
                             { "medianDb", number (summary.gainMedianDb) } });

    if (done && loudness.targetGain.has_value())
    {
        const auto& gain = *loudness.targetGain;
        targetGain = object ({ { "gainDb", number (gain.gainDb) },
                               { "applied", gain.measurable },
                               { "heldByTruePeakCeiling", gain.heldByCeiling },
                               { "heldByLimiterReduction", gain.heldByLimiterReduction },
                               { "reachedLufs", number (gain.reachedLufs) },
                               { "description", SummaryPrinter::describeTargetGain (gain, *plan.loudness) } });
    }

    if (done && loudness.limiter.has_value())
    {
        const auto& work = *loudness.limiter;
        // Dereferences the target's ceiling, relying on it being set whenever the limiter ran.
        limiter = object ({ { "ceilingDbtp", number (*target.limiterCeilingDbtp) },
                            { "largestReductionDb", number (work.largestReductionDb) },
                            { "shareReducedOver1Db", number (work.shareReducedOver1Db()) },
                            { "passes", loudness.passes },
                            { "description", SummaryPrinter::describeLimiter (work, *target.limiterCeilingDbtp) } });
    }

    // Standard input and output are shown as -. error is null for done jobs. Each side's figures
    // are null unless the job is done and that side has no non-finite samples. Encoder fields are
    // null without an encoding. headerFrames appears only when the header claims more frames than
    // the file holds. samplesClipped is 0 for 32-bit output, which is written as float.
    return object (
        { { "input", target.fromStandardInput ? juce::String ("-") : target.input.getFullPathName() },
          { "output", target.toStandardOutput ? juce::String ("-") : target.output.getFullPathName() },
          { "plot", path (target.plot) },
          { "status", describeState (job.getState()) },
          { "error", done ? juce::var() : juce::var (job.getError()) },
          { "seconds", number (job.getSeconds()) },
          { "sampleRate", target.sampleRate },
          { "channels", target.channels },
          { "durationSeconds", number ((double) target.length / target.sampleRate) },
          { "outputFormat", target.formatName },
          { "outputBitDepth", target.bitDepth },
          { "headerFrames", target.headerLength > target.length ? juce::var (target.headerLength) : juce::var() },
          { "inputCodec", target.media.has_value() ? juce::var (target.media->codecName) : juce::var() },
          { "outputBitRate", target.encoding.has_value() ? juce::var (target.encoding->bitRate) : juce::var() },
          { "decodeProblem", job.getDecodeOutcome().problem.isNotEmpty() ? juce::var (job.getDecodeOutcome().problem) : juce::var() },
          { "encodes", target.encoding.has_value() ? juce::var (loudness.encodes) : juce::var() },
          { "ceilingLoweredForEncoderDb", target.encoding.has_value() ? juce::var (number (loudness.ceilingLoweredDb)) : juce::var() },
          { "spotsLoweredForEncoder", target.encoding.has_value() ? juce::var (loudness.spotsLowered) : juce::var() },
          { "encoderLoudnessShiftLu",
            loudness.encoderLoudnessShiftLu.has_value() ? juce::var (number (*loudness.encoderLoudnessShiftLu)) : juce::var() },
          { "frames", target.length },
          { "inputFigures",
            done && loudness.inputNonFinite.getCount() == 0 ? describeFigures (loudness.input, summary.inputPeakDb, summary, false)
                                                            : juce::var() },
          { "outputFigures",
            done && loudness.outputNonFinite.getCount() == 0 ? describeFigures (loudness.output, summary.outputPeakDb, summary, true)
                                                             : juce::var() },
          { "inputNonFiniteSamples", done ? describeNonFinite (loudness.inputNonFinite, target.sampleRate) : juce::var() },
          { "outputNonFiniteSamples", done ? describeNonFinite (loudness.outputNonFinite, target.sampleRate) : juce::var() },
          { "rideGain", rideGain },
          { "loudnessGain", targetGain },
          { "limiter", limiter },
          { "samplesClipped", done ? juce::var (target.bitDepth < 32 ? summary.samplesOverFullScale : (juce::int64) 0) : juce::var() },
          { "speed", done ? number (job.getSpeed()) : juce::var() } });
}

juce::var RunReport::build (const juce::OwnedArray<FileJob>& fileJobs, int exitCode) const
{
    juce::Array<juce::var> files;

    // Jobs appear in array order, failed and unstarted ones included.
    for (const auto* job : fileJobs)
        files.add (describeFile (*job));

    // seconds is measured up to this call, so building later gives a longer run time.
    return object ({ { "tool", "kalvoren-render" },
                     { "toolVersion", KALVOREN_VERSION },
                     { "plugin", plugin },
                     { "settings", describeSettings() },
                     { "started", started.toISO8601 (true) },
                     { "seconds", number ((juce::Time::getMillisecondCounterHiRes() - startedMilliseconds) / 1000.0) },
                     { "status", describeStatus (exitCode) },
                     { "exitCode", exitCode },
                     { "error", error.isNotEmpty() ? juce::var (error) : juce::var() },
                     { "files", files } });
}

juce::Result RunReport::write (const juce::File& file, const juce::var& document)
{
    // The hidden temporary sits beside the target and is removed when it goes out of scope.
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    // The trailing newline ends the file on a complete line.
    const auto text = juce::JSON::toString (document) + "\n";

    if (auto result = CheckedOutputFile::write (temporary.getFile(), text.toRawUTF8(), text.getNumBytesAsUTF8()); result.failed())
        return juce::Result::fail ("cannot write report " + file.getFullPathName() + ": " + result.getErrorMessage());

    // Only this step touches the target, and only after the whole text has been written.
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write report " + file.getFullPathName());

    return juce::Result::ok();
}
