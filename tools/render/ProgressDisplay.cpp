/*
 * Reports batch progress on standard error from a JUCE timer that reads the shared job list
 * without changing it. start arms the timer, and each tick weighs the jobs by length into one
 * fraction. finish stops the timer and draws once more, so the last state always appears.
 */
#include "ProgressDisplay.h"

#include <cstdio>
#include <unistd.h>

ProgressDisplay::ProgressDisplay (const juce::OwnedArray<FileJob>& jobsToShow, bool interactiveTerminal)
    : jobs (jobsToShow)
    , interactive (interactiveTerminal)
{
}

ProgressDisplay::~ProgressDisplay() { stopTimer(); }

bool ProgressDisplay::standardErrorIsTerminal() { return isatty (STDERR_FILENO) != 0; }

// A terminal bar is redrawn ten times a second, and plain lines are checked four times a second.
void ProgressDisplay::start() { startTimer (interactive ? 100 : 250); }

double ProgressDisplay::getFraction (int& finished, int& running) const
{
    // Weighted by length, so one long file does not make the bar jump.
    double total = 0.0, done = 0.0;
    finished = running = 0;

    for (auto* job : jobs)
    {
        const auto length = (double) job->getTarget().length;
        const auto state = job->getState();
        const bool over = state == FileJob::State::done || state == FileJob::State::failed || state == FileJob::State::cancelled;
        total += length;
        // Finished, failed and cancelled jobs count in full. Example: one finished 9000-frame job
        // and one 1000-frame job at half way give 9500 of 10000, which is 0.95.
        done += over ? length : length * job->getProgress();
        finished += over ? 1 : 0;
        running += state == FileJob::State::running ? 1 : 0;
    }

    // An empty batch, or one with no frames, reads as complete.
    return total > 0.0 ? done / total : 1.0;
}

void ProgressDisplay::timerCallback()
{
    int finished = 0, running = 0;
    const double fraction = getFraction (finished, running);

    if (! interactive)
    {
        const int tenth = (int) (fraction * 10.0);

        // Plain output prints only when the tenth or the finished count changes, and the fraction
        // is truncated: 0.95 prints as 90% until it reaches 1.0.
        if (tenth != lastTenth || finished != lastFinished)
        {
            lastTenth = tenth;
            lastFinished = finished;
            std::fprintf (stderr, "progress %3d%%  %d of %d files done\n", tenth * 10, finished, jobs.size());
            std::fflush (stderr);
        }

        return;
    }

    constexpr int barWidth = 30;
    const int filled = juce::jlimit (0, barWidth, (int) (fraction * barWidth));
    const auto bar = juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", barWidth - filled);
    const auto line = "[" + bar + "] " + juce::String (juce::roundToInt (fraction * 100.0)).paddedLeft (' ', 3) + "%  "
                      + juce::String (finished) + "/" + juce::String (jobs.size()) + " files done, " + juce::String (running)
                      + " rendering";

    // The carriage return rewrites the same line, and the escape clears whatever a longer previous
    // line left behind.
    std::fprintf (stderr, "\r%s\033[K", line.toRawUTF8());
    std::fflush (stderr);
    drawnBar = true;
}

void ProgressDisplay::finish()
{
    stopTimer();
    timerCallback();

    if (drawnBar)
    {
        std::fprintf (stderr, "\n");
        std::fflush (stderr);
    }
}
