#pragma once

#include "FileJob.h"
#include "RenderPlan.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

/**
    Levels a set of planned files with the render core's FileJob, one file per core at a
    time, off the message thread. The message thread must keep dispatching while jobs run,
    since the plug-in's instances are created and destroyed there: so nothing here waits for
    a job, and the owner keeps the run until isFinished().
*/
class LevelingRun
{
public:
    explicit LevelingRun (int threads);

    /** The job that will render the plan's one file; call before start(). */
    FileJob& add (std::unique_ptr<RenderPlan> plan);

    void start();

    /** Running files stop and remove what they wrote; files not started stay untouched. */
    void cancel();
    bool wasCancelled() const noexcept { return cancelRequested.load(); }

    bool isFinished() const;

    /** The share of all the audio rendered so far, from 0 to 1. */
    double getProgress() const;

private:
    struct Item
    {
        std::unique_ptr<RenderPlan> plan;
        std::unique_ptr<FileJob> job;
    };

    std::atomic<bool> cancelRequested { false };
    std::vector<Item> items;
    juce::ThreadPool pool;
};
