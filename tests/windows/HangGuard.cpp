/*
 * A watcher thread waits until the deadline for the destructor to set done. If the wait times out
 * instead, it runs beforeExit and ends the process.
 */
#include "HangGuard.h"

#include <cstdlib>
#include <iostream>

HangGuard::HangGuard (std::chrono::milliseconds deadline, std::string whatHung, std::function<void()> beforeExit)
    : watcher (
        [this, deadline, whatHung = std::move (whatHung), beforeExit = std::move (beforeExit)]
        {
            std::unique_lock<std::mutex> held (lock);

            if (finished.wait_for (held, deadline, [this] { return done; }))
                return;

            if (beforeExit)
                beforeExit();

            std::cerr << whatHung << " did not finish within " << deadline.count() << " ms; ending the run" << std::endl;
            // _Exit skips destructors and atexit handlers, so the thread that is stuck cannot hold
            // up the exit.
            std::_Exit (1);
        })
{
}

HangGuard::~HangGuard()
{
    {
        const std::lock_guard<std::mutex> held (lock);
        done = true;
    }

    finished.notify_one();
    watcher.join();
}
