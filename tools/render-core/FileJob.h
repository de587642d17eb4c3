#pragma once

#include "LevelStatistics.h"
#include "NonFiniteCounter.h"
#include "RenderPlan.h"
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

private:
    /** The ride takes the most time; writing the output with its gain the rest. */
    static constexpr double rideShareOfProgress = 0.75;
    /** The plug-in takes the blocks a host would give it; the gain and the limiter take any,
        and larger ones read the ridden file in fewer, larger pieces. */
    static constexpr int replayBlockSize = 16384;
    /** Measuring runs beside the rest, about a second behind it. */
    static constexpr int measuringChunkLength = 32768;

    using Measure = std::function<void (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int numSamples)>;
    /** Takes the next stretch of the delivered output. */
    using Take = std::function<juce::Result (const juce::AudioBuffer<float>& output, int numSamples)>;

    struct Sources
    {
        std::unique_ptr<juce::AudioFormatReader> input, sideChain;
    };

    /** How the ridden file becomes the output. */
    struct Delivery
    {
        double gainDb = 0.0;
        std::optional<double> limiterCeilingDbtp;

        bool operator== (const Delivery& other) const noexcept
        {
            return gainDb == other.gainDb && limiterCeilingDbtp == other.limiterCeilingDbtp;
        }
    };

    juce::Result render();
    juce::Result openSources (Sources&) const;
    juce::Result startSession (std::unique_ptr<PluginSession>&);
    juce::Result renderDirect (Sources&, PluginSession&, FileMeasurements&, const juce::File& destination);
    juce::Result renderInTwoStages (Sources&, PluginSession&, FileMeasurements&, const juce::File& destination);
    juce::Result rideToFile (Sources&, PluginSession&, FileMeasurements&, const juce::File& ridden, LoudnessMeter::Figures& riddenFigures);
    juce::Result ride (CheckedOutputFile& outputFile, Sources&, PluginSession& session, const Measure& measure, double progressShare);
    /** Writes the output from the ridden file in as many passes as the loudness target takes. */
    juce::Result deliver (const Sources&,
                          const juce::File& ridden,
                          const LoudnessMeter::Figures& riddenFigures,
                          FileMeasurements&,
                          const juce::File& destination);
    /** One pass: the ridden file through the delivery's gain and limiter into the destination, measured. */
    juce::Result deliverOnce (const Sources&,
                              const juce::File& ridden,
                              const Delivery&,
                              FileMeasurements&,
                              const juce::File& destination,
                              double progressFrom,
                              double progressTo);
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
    const RenderPlan::Target target;
    const std::atomic<bool>& cancelRequested;

    std::atomic<State> state { State::waiting };
    std::atomic<double> progress { 0.0 };
    juce::String error;
    LevelStatistics::Summary summary;
    Loudness loudness;
    double speed = 0.0, seconds = 0.0;
    bool monoOnStereo = false;
};
