#pragma once

#include "FileJob.h"
#include "RenderPlan.h"
#include "RunReport.h"

/**
    Runs a plan: checks the plug-in and the settings on one instance first, writes the
    saved state if asked, then renders the files on a pool of threads, each with its own
    plug-in instance, while the calling (message) thread shows progress.
*/
class BatchRenderer
{
public:
    enum ExitCode
    {
        success = 0,
        renderFailed = 1,
        badInput = 2,
        interrupted = 130
    };

    BatchRenderer (const RenderPlan& plan, int jobs, bool quiet);

    /** Call on the message thread, which must not be running its dispatch loop yet. */
    int run();

    /** Async-signal-safe: asks running renders to stop and remove their temporary files. */
    static void requestCancel() noexcept;
    static bool wasCancelRequested() noexcept;

private:
    int checkPlugin();
    int renderFiles (juce::OwnedArray<FileJob>& fileJobs);
    int writeReport (const juce::OwnedArray<FileJob>& fileJobs, int exitCode);
    juce::Result writeSavedState (const juce::MemoryBlock& state) const;

    static void printError (const juce::String& message);

    const RenderPlan& plan;
    const int jobs;
    const bool quiet;
    RunReport report;
};
