#pragma once

#include "EncoderProbe.h"
#include "GainDips.h"
#include "LevelStatistics.h"
#include "MediaInput.h"
#include "NonFiniteCounter.h"
#include "OvershootLocator.h"
#include "RenderPlan.h"
#include "LoudnessSearch.h"
#include "TruePeakLimiter.h"

#include <atomic>
#include <functional>

class CheckedOutputFile;
class FileMeasurements;
class PluginSession;

/**
    Renders one input file through its own plug-in instance into a temporary file beside
    the output, which replaces the output only once it is complete. With a loudness target
    or the true-peak limiter the ride goes to a temporary float file first while the input
    is measured; each pass over that file then writes the output through the target's gain
    and the limiter and measures it, until the target is reached, so the file kept is the
    one measured and no file is ever held in memory. Safe to run on any thread while the
    message thread dispatches messages.
*/
class FileJob
{
public:
    enum class State
    {
        waiting,
        running,
        done,
        failed,
        cancelled
    };

    /** Loudness of the input and of the output as written, the gain of a loudness target,
        and what the limiter did. */
    struct Loudness
    {
        LoudnessMeter::Figures input, output;
        std::optional<LoudnessTarget::Gain> targetGain;
        std::optional<TruePeakLimiter::Work> limiter;
        std::vector<float> limiterReduction; // dB in each 100 ms
        int passes = 0; // over the ridden file, the one that wrote the output included
        int encodes = 0; // of outputs FFmpeg encodes; their figures are those of the encoded file, decoded
        double ceilingLoweredDb = 0.0; // the limiter's, for the encoder's overshoot
        int spotsLowered = 0; // stretches of 50 ms lowered where an encode overshot the ceiling
        std::optional<double> encoderLoudnessShiftLu; // what the encoder did to excerpts, where they were tried
        NonFiniteCounter inputNonFinite, outputNonFinite; // figures over such samples mean nothing
    };

    FileJob (const RenderPlan& plan, const RenderPlan::Target& target, const std::atomic<bool>& cancelRequested);

    void run();

    State getState() const noexcept { return state.load(); }
    double getProgress() const noexcept { return progress.load(); }
    const RenderPlan::Target& getTarget() const noexcept { return target; }

    /** Valid once the job has finished. */
    const juce::String& getError() const noexcept { return error; }
    const LevelStatistics::Summary& getSummary() const noexcept { return summary; }
    const Loudness& getLoudness() const noexcept { return loudness; }
    double getSpeed() const noexcept { return speed; }
    double getSeconds() const noexcept { return seconds; }
    bool ranMonoOnStereo() const noexcept { return monoOnStereo; }
    /** How the decode of an input FFmpeg reads went: its problem is empty where it went cleanly. */
    const MediaInput::Outcome& getDecodeOutcome() const noexcept { return decodeOutcome; }

private:
    /** The ride takes the most time; writing the output with its gain the rest. */
    static constexpr double rideShareOfProgress = 0.75;
    /** The plug-in takes the blocks a host would give it; the gain and the limiter take any,
        and larger ones read the ridden file in fewer, larger pieces. */
    static constexpr int replayBlockSize = 16384;
    /** Measuring runs beside the rest, about a second behind it. */
    static constexpr int measuringChunkLength = 32768;
    /** An encode whose decoded true peak crosses the ceiling is done again, at most this often. */
    static constexpr int maximumEncodes = 3;
    /** Below the overshoot measured, since the next encode overshoots a little differently. */
    static constexpr double overshootMarginDb = 0.1;
    /** How far the decoded loudness may miss the target before the gain is corrected and encoded again. */
    static constexpr double loudnessToleranceLu = 0.1;

    using Measure = std::function<void (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int numSamples)>;
    /** Takes the next stretch of the delivered output. */
    using Take = std::function<juce::Result (const juce::AudioBuffer<float>& output, int numSamples)>;

    struct Sources
    {
        std::unique_ptr<juce::TemporaryFile> decoded; // an FFmpeg input as float, read as input
        std::unique_ptr<juce::AudioFormatReader> input, sideChain;
    };

    /** How the ridden file becomes the output. */
    struct Delivery
    {
        double gainDb = 0.0;
        std::optional<double> limiterCeilingDbtp;
        GainDips dips; // after the limiter, where an encode overshot at a few spots

        bool operator== (const Delivery& other) const noexcept
        {
            return gainDb == other.gainDb && limiterCeilingDbtp == other.limiterCeilingDbtp && dips == other.dips;
        }
    };

    juce::Result render();
    juce::Result openSources (Sources&);
    juce::Result decodeInput (Sources&);
    juce::Result startSession (std::unique_ptr<PluginSession>&);
    juce::Result renderDirect (Sources&, PluginSession&, FileMeasurements&, const juce::File& destination);
    juce::Result renderInTwoStages (Sources&, PluginSession&, FileMeasurements&, const juce::File& destination);
    juce::Result rideToFile (Sources&, PluginSession&, FileMeasurements&, const juce::File& ridden, LoudnessMeter::Figures& riddenFigures);
    /** silenceUnusable: NaN, infinite and absurdly loud samples of the plug-in's output become silence. */
    juce::Result ride (CheckedOutputFile& outputFile,
                       Sources&,
                       PluginSession& session,
                       const Measure& measure,
                       double progressShare,
                       bool silenceUnusable);
    /** Writes the output from the ridden file in as many passes as the loudness target takes. */
    juce::Result deliver (const Sources&,
                          const juce::File& ridden,
                          const LoudnessMeter::Figures& riddenFigures,
                          FileMeasurements&,
                          const juce::File& destination);
    /** Passes until the search settles; `written` is the delivery of the last one. Without a
        destination the passes only measure. */
    juce::Result runSearch (const Sources&,
                            const juce::File& ridden,
                            LoudnessSearch&,
                            std::optional<Delivery>& written,
                            FileMeasurements&,
                            const juce::File* destination);
    /** What the output's encoder makes of excerpts of the ridden file at this gain and limiter ceiling. */
    juce::Result probeEncoder (const juce::File& ridden, double gainDb, double limiterCeilingDbtp, EncoderProbe::Shift&) const;
    /** One pass: the ridden file through the delivery's gain and limiter into the destination
        (or nowhere, where only measured), measured. */
    juce::Result deliverOnce (const Sources&,
                              const juce::File& ridden,
                              const Delivery&,
                              FileMeasurements&,
                              const juce::File* destination,
                              double progressFrom,
                              double progressTo);
    /** Encodes the delivery once and measures the encoded file's decode; where the encoder's
        overshoot crosses the ceiling, lowers the spots that cross it (or, where none shows it,
        the limiter's ceiling) by it and encodes again. */
    juce::Result deliverEncoded (const Sources&, const juce::File& ridden, Delivery, FileMeasurements&, const juce::File& destination);
    juce::Result measureWritten (const juce::File& written, FileMeasurements&, OvershootLocator&) const;
    juce::Result copyToStandardOutput (const juce::File& written) const;
    /** Plays the ridden file through the delivery's gain and limiter (left in `limiter`) into `take`. */
    juce::Result replay (const juce::File& ridden,
                         const Delivery&,
                         const Take& take,
                         double progressFrom,
                         double progressTo,
                         std::optional<TruePeakLimiter>& limiter);
    juce::StringPairArray metadataFor (const Sources&) const;
    juce::Result createWriter (const juce::File& file,
                               const juce::String& formatName,
                               int bitDepth,
                               const juce::StringPairArray& metadata,
                               std::unique_ptr<CheckedOutputFile>& outputFile) const;
    juce::Result write (CheckedOutputFile& outputFile, const juce::AudioBuffer<float>& block, int numSamples) const;
    /** A failed write, told as the user sees it. */
    juce::Result writeError (const juce::Result& cause) const;
    juce::Result writePlot (const FileMeasurements& measurements) const;
    juce::Result moveIntoPlace (const juce::File& temporary, const juce::File& destination) const;
    static juce::Result createFolderFor (const juce::File&);

    const RenderPlan& plan;
    RenderPlan::Target target; // its length is counted when an FFmpeg input is decoded
    const std::atomic<bool>& cancelRequested;

    std::atomic<State> state { State::waiting };
    std::atomic<double> progress { 0.0 };
    juce::String error;
    LevelStatistics::Summary summary;
    Loudness loudness;
    double speed = 0.0, seconds = 0.0;
    bool monoOnStereo = false;
    MediaInput::Outcome decodeOutcome;
};
