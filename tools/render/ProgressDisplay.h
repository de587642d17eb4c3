#pragma once

#include "FileJob.h"

#include <juce_events/juce_events.h>

/**
    Shows how far a batch has got on standard error: a redrawn bar on a terminal, plain
    lines at every tenth of the work otherwise. Runs on the message thread.
*/
class ProgressDisplay : private juce::Timer
{
public:
    ProgressDisplay (const juce::OwnedArray<FileJob>& jobs, bool interactive);
    ~ProgressDisplay() override;

    void start();

    /** Draws the final state and leaves the terminal on a fresh line. */
    void finish();

    static bool standardErrorIsTerminal();

private:
    void timerCallback() override;
    double getFraction (int& finished, int& running) const;

    const juce::OwnedArray<FileJob>& jobs;
    const bool interactive;
    int lastTenth = -1, lastFinished = -1;
    bool drawnBar = false;
};
