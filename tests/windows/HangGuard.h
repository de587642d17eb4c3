#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

/**
    Ends the test program with a message when it is still inside the guarded stretch (the
    guard's lifetime) once the deadline has passed: for waits inside the system, such as a call
    into Wine's automation core, that no test can call off and that would otherwise hang the
    whole suite. beforeExit runs first, on the guard's own thread (to end a child process).
*/
class HangGuard
{
public:
    HangGuard (std::chrono::milliseconds deadline, std::string whatHung, std::function<void()> beforeExit = {});
    ~HangGuard();

    HangGuard (const HangGuard&) = delete;
    HangGuard& operator= (const HangGuard&) = delete;

private:
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::thread watcher;
};
