/*
 * Keeps each plan with its FileJob and queues the jobs on a thread pool in start(). One atomic
 * flag is passed to every job and checked before each one runs, so cancel() skips files not yet
 * started.
 */
#include "LevelingRun.h"

LevelingRun::LevelingRun (int threads)
    : pool (juce::jmax (1, threads))
{
}

FileJob& LevelingRun::add (std::unique_ptr<RenderPlan> plan)
{
    auto job = std::make_unique<FileJob> (*plan, plan->targets.getReference (0), cancelRequested);
    auto& added = *job;
    items.push_back ({ std::move (plan), std::move (job) });
    return added;
}

void LevelingRun::start()
{
    for (auto& item : items)
    {
        auto* job = item.job.get();
        pool.addJob (
            [this, job]
            {
                if (! cancelRequested.load())
                    job->run();
            });
    }
}

void LevelingRun::cancel() { cancelRequested.store (true); }

bool LevelingRun::isFinished() const { return pool.getNumJobs() == 0; }

double LevelingRun::getProgress() const
{
    double total = 0.0, rendered = 0.0;

    for (const auto& item : items)
    {
        const auto& target = item.plan->targets.getReference (0);
        // Progress is weighted by each file's duration: with a finished 60-second file and a
        // 30-second one half done, (60 + 15) / 90 gives about 0.83; failed files count as whole.
        const double seconds = (double) target.length / target.sampleRate;
        const auto state = item.job->getState();
        total += seconds;
        rendered += seconds * (state == FileJob::State::done || state == FileJob::State::failed ? 1.0 : item.job->getProgress());
    }

    return total > 0.0 ? rendered / total : 0.0;
}
