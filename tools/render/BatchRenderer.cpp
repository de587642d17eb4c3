/*
 * Drives one render run from a prepared plan. checkPlugin loads a single plug-in instance to test
 * the plug-in, its state and its parameters, records them in the report and can save the state.
 * renderFiles then gives each target its own FileJob on a thread pool, while the calling thread
 * runs the message loop. writeReport saves the report when the plan names one. The exit code
 * passes from stage to stage: badInput ends the run at once, and any other code still reaches the
 * report. Cancellation goes through one file-level atomic flag that every FileJob created here
 * reads.
 */
#include "BatchRenderer.h"

#include "CheckedOutputFile.h"
#include "PluginLocator.h"
#include "PluginSession.h"
#include "ProgressDisplay.h"
#include "SummaryPrinter.h"

#include <cstdio>

namespace
{
// Shared by all instances and all jobs. Being file-level lets the static requestCancel set it with
// a plain atomic store and no object.
std::atomic<bool> cancelFlag { false };
} // namespace

// A jobs count of zero or less means one thread per CPU, so 0 on an 8-core machine gives 8. report
// is built from plan and jobs, which are declared before it and so are initialised first. plan is
// held by reference, so the RenderPlan must outlive this object.
BatchRenderer::BatchRenderer (const RenderPlan& planToRun, int jobsToUse, bool quietOutput)
    : plan (planToRun)
    , jobs (jobsToUse > 0 ? jobsToUse : juce::SystemStats::getNumCpus())
    , quiet (quietOutput)
    , report (plan, jobs)
{
}

void BatchRenderer::requestCancel() noexcept { cancelFlag.store (true); }

bool BatchRenderer::wasCancelRequested() noexcept { return cancelFlag.load(); }

void BatchRenderer::printError (const juce::String& message) { std::fprintf (stderr, "kalvoren-render: error: %s\n", message.toRawUTF8()); }

// A plan with no targets only checks the plug-in and writes the report. A renderFailed from
// checkPlugin (the saved state could not be written) skips rendering but still reaches the report.
int BatchRenderer::run()
{
    // Lives here rather than in renderFiles because the report is built from the finished jobs.
    juce::OwnedArray<FileJob> fileJobs;
    int exitCode = checkPlugin();

    // Bad input stops the run before it writes anything, the report included.
    if (exitCode == badInput)
        return exitCode;

    if (exitCode == success && ! plan.targets.isEmpty())
        exitCode = renderFiles (fileJobs);

    return writeReport (fileJobs, exitCode);
}

// Without a report path the incoming code passes through unchanged. A report that cannot be
// written turns success into renderFailed, but it never replaces an earlier code such as
// interrupted.
int BatchRenderer::writeReport (const juce::OwnedArray<FileJob>& fileJobs, int exitCode)
{
    if (! plan.report.has_value())
        return exitCode;

    if (auto result = RunReport::write (*plan.report, report.build (fileJobs, exitCode)); result.failed())
    {
        printError (result.getErrorMessage());
        return exitCode == success ? renderFailed : exitCode;
    }

    if (! quiet)
        std::printf ("report written to %s\n", plan.report->getFullPathName().toRawUTF8());

    return exitCode;
}

// The check instance uses the first target's sample rate, so it matches what the jobs will load.
// With no targets it falls back to 48 kHz.
int BatchRenderer::checkPlugin()
{
    // One instance up front: a plug-in that does not load, a state it refuses or a parameter
    // it lacks stops the run before any file is touched.
    const double sampleRate = plan.targets.isEmpty() ? 48000.0 : plan.targets.getReference (0).sampleRate;
    juce::String error;
    auto session = PluginSession::load (plan.plugin, sampleRate, plan.blockSize, error);

    if (session == nullptr)
    {
        // The text left in error by load is not shown. PluginLocator builds the message from the
        // plug-in path instead.
        printError ("plug-in " + plan.plugin.getFullPathName() + ": " + PluginLocator::diagnoseLoadFailure (plan.plugin));
        return badInput;
    }

    if (! plan.state.isEmpty())
    {
        if (auto result = session->loadState (plan.state); result.failed())
        {
            printError ("state file: " + result.getErrorMessage());
            return badInput;
        }
    }

    if (auto result = session->applyParameters (plan.parameters); result.failed())
    {
        printError (result.getErrorMessage());
        return badInput;
    }

    // Recorded only after the state and parameters were accepted, so the report holds the settings
    // the jobs will apply.
    report.setPlugin (session->getPluginDescription(), session->getParameterStates());

    if (! quiet)
    {
        std::printf ("plug-in  %s\n         %s\n", session->getDescription().toRawUTF8(), plan.plugin.getFullPathName().toRawUTF8());

        for (const auto& line : session->describeParameters())
            std::printf ("  %s\n", line.toRawUTF8());

        std::printf ("\n");
        std::fflush (stdout);
    }

    // A state that cannot be written returns renderFailed rather than badInput, so run still
    // writes the report, which setError gives the message.
    if (plan.saveState.has_value())
    {
        if (auto result = writeSavedState (session->saveState()); result.failed())
        {
            printError (result.getErrorMessage());
            report.setError (result.getErrorMessage());
            return renderFailed;
        }

        if (! quiet)
            std::printf ("saved state written to %s\n\n", plan.saveState->getFullPathName().toRawUTF8());
    }

    return success;
}

// Writes to a hidden temporary file beside the destination and replaces the destination only once
// every byte is written. A failed write therefore leaves any existing file as it was, and the
// temporary's destructor removes the partial file.
juce::Result BatchRenderer::writeSavedState (const juce::MemoryBlock& state) const
{
    if (state.isEmpty())
        return juce::Result::fail ("the plug-in gave no saved state");

    const juce::TemporaryFile temporary (*plan.saveState, juce::TemporaryFile::useHiddenFile);

    if (auto result = CheckedOutputFile::write (temporary.getFile(), state.getData(), state.getSize()); result.failed())
        return juce::Result::fail ("cannot write saved state " + plan.saveState->getFullPathName() + ": " + result.getErrorMessage());

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write saved state " + plan.saveState->getFullPathName());

    return juce::Result::ok();
}

// run calls this only when there are targets, so the pool size is clamped between 1 and the file
// count. For example, 16 jobs for 3 files gives 3 threads.
int BatchRenderer::renderFiles (juce::OwnedArray<FileJob>& fileJobs)
{
    for (const auto& target : plan.targets)
        fileJobs.add (new FileJob (plan, target, cancelFlag));

    // Counts the jobs not yet finished. The job whose decrement reaches zero stops the dispatch
    // loop.
    std::atomic<int> remaining { fileJobs.size() };
    auto* messageManager = juce::MessageManager::getInstance();

    ProgressDisplay progress (fileJobs, ProgressDisplay::standardErrorIsTerminal());

    {
        // Closing this scope destroys the pool before the job states below are read.
        juce::ThreadPool pool (juce::jlimit (1, fileJobs.size(), jobs));

        for (auto* job : fileJobs)
        {
            pool.addJob (
                [job, &remaining, messageManager]
                {
                    job->run();

                    // Instances are created and destroyed on the message thread, so
                    // its loop runs until the last job has released its plug-in.
                    if (--remaining == 0)
                        messageManager->stopDispatchLoop();
                });
        }

        if (! quiet)
            progress.start();

        // Blocks until the last job calls stopDispatchLoop.
        messageManager->runDispatchLoop();
    }

    if (! quiet)
        progress.finish();

    // One failed file makes the run renderFailed. A cancelled file sets interrupted, and a later
    // failure does not lower it back, because failures only replace success.
    int exitCode = success;

    for (auto* job : fileJobs)
    {
        switch (job->getState())
        {
            case FileJob::State::done:
                if (! quiet)
                    std::printf ("%s\n", SummaryPrinter::describe (*job, plan.loudness).toRawUTF8());
                break;

            case FileJob::State::cancelled:
                printError (job->getTarget().input.getFullPathName() + ": interrupted; " + job->getTarget().output.getFileName()
                            + " not written");
                exitCode = interrupted;
                break;

            case FileJob::State::failed:
            // A job still waiting or running here is reported like a failure, with whatever error
            // text it holds.
            case FileJob::State::waiting:
            case FileJob::State::running:
                printError (job->getTarget().input.getFullPathName() + ": " + job->getError());
                exitCode = exitCode == success ? renderFailed : exitCode;
                break;
        }
    }

    std::fflush (stdout);
    // A cancel request overrides every other outcome: even if every job finished, a set flag
    // returns 130.
    return cancelFlag.load() ? interrupted : exitCode;
}
