#pragma once

#include "LevelStatistics.h"
#include "RenderPlan.h"

#include <atomic>

/**
    Renders one input file through its own plug-in instance into a temporary file beside
    the output, which replaces the output only once it is complete. Safe to run on any
    thread while the message thread dispatches messages.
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

    FileJob (const RenderPlan& plan, const RenderPlan::Target& target, const std::atomic<bool>& cancelRequested);

    void run();

    State getState() const noexcept { return state.load(); }
    double getProgress() const noexcept { return progress.load(); }
    const RenderPlan::Target& getTarget() const noexcept { return target; }

    /** Valid once the job has finished. */
    const juce::String& getError() const noexcept { return error; }
    const LevelStatistics::Summary& getSummary() const noexcept { return summary; }
    double getSpeed() const noexcept { return speed; }
    bool ranMonoOnStereo() const noexcept { return monoOnStereo; }

private:
    juce::Result render();
    juce::Result renderInto (juce::AudioFormatWriter& writer, juce::AudioFormatReader& reader, juce::AudioFormatReader* sideChainReader, class PluginSession& session, LevelStatistics& statistics);
    juce::Result writePlot (const LevelStatistics& statistics) const;
    juce::Result moveIntoPlace (const juce::File& temporary, const juce::File& destination) const;
    static juce::Result createFolderFor (const juce::File&);

    const RenderPlan& plan;
    const RenderPlan::Target target;
    const std::atomic<bool>& cancelRequested;

    std::atomic<State> state { State::waiting };
    std::atomic<double> progress { 0.0 };
    juce::String error;
    LevelStatistics::Summary summary;
    double speed = 0.0;
    bool monoOnStereo = false;
};
