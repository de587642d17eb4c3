#pragma once

#include "FileJob.h"
#include "PluginSession.h"

/**
    The JSON document --report writes for a run: the tool and plug-in versions, the settings
    in effect, and every file's figures, gain, time, status and error, failed files included.
    Figures that do not exist (the loudness of silence) are null.
*/
class RunReport
{
public:
    RunReport (const RenderPlan& plan, int jobs);

    /** The plug-in as the run checked it, with the parameter values every render uses. */
    void setPlugin (const juce::PluginDescription& description, const std::vector<PluginSession::ParameterState>& parameters);

    /** A failure of the run itself rather than of one file. */
    void setError (const juce::String& text) { error = text; }

    juce::var build (const juce::OwnedArray<FileJob>& jobs, int exitCode) const;

    /** Writes the document through a temporary file, so a reader never sees half of it. */
    static juce::Result write (const juce::File& file, const juce::var& document);

    static juce::String describeStatus (int exitCode);

private:
    juce::var describeSettings() const;
    juce::var describeFile (const FileJob& job) const;
    static juce::var
        describeFigures (const LoudnessMeter::Figures& loudness, double peakDb, const LevelStatistics::Summary& summary, bool output);
    static juce::var describeNonFinite (const NonFiniteCounter& counter, double sampleRate);
    static juce::var number (double value, int decimals = 2);
    static juce::var path (const std::optional<juce::File>& file);

    const RenderPlan& plan;
    const int jobs;
    const juce::Time started;
    const double startedMilliseconds;
    juce::var plugin, parameters;
    juce::String error;
};
