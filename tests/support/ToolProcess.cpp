/*
 * Runs a program as a child process with posix_spawn. Its input comes from /dev/null, and its
 * output and errors go into fresh files in a scratch folder. After start, wait reaps the child,
 * reads both files and deletes them, and run chains the two. pid is positive while a child may
 * still need reaping and -1 after a failed start or reaping.
 */
#include "ToolProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

ToolProcess::ToolProcess (juce::String programToRun, const juce::File& scratchFolder)
    : program (std::move (programToRun))
    , outputFile (scratchFolder.getNonexistentChildFile ("tool-output", ".txt"))
    , errorFile (scratchFolder.getNonexistentChildFile ("tool-errors", ".txt"))
{
}

ToolProcess::~ToolProcess()
{
    if (pid > 0)
    {
        ::kill (pid, SIGKILL);
        wait();
    }
}

void ToolProcess::start (const juce::StringArray& arguments)
{
    std::vector<std::string> strings { program.toStdString() };

    for (const auto& argument : arguments)
        strings.push_back (argument.toStdString());

    std::vector<char*> argv;

    for (auto& string : strings)
        argv.push_back (string.data());

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions,
                                      STDOUT_FILENO,
                                      outputFile.getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC,
                                      0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errorFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    // posix_spawn, unlike posix_spawnp, does no PATH search, so argv[0] must be a path. On
    // failure, pid becomes -1.
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
}

void ToolProcess::sendSignal (int signalNumber) const
{
    if (pid > 0)
        ::kill (pid, signalNumber);
}

ToolProcess::Result ToolProcess::wait()
{
    Result result;

    if (pid > 0)
    {
        int status = 0;

        // Retries only when a signal interrupted waitpid.
        while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
        {
        }

        pid = -1;
        // A normal exit gives its code; death by signal gives the negated signal number, for
        // example -9 after the destructor's SIGKILL.
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -WTERMSIG (status);
    }

    result.output = outputFile.loadFileAsString();
    result.errors = errorFile.loadFileAsString();
    outputFile.deleteFile();
    errorFile.deleteFile();
    return result;
}

ToolProcess::Result ToolProcess::run (const juce::String& program, const juce::File& scratchFolder, const juce::StringArray& arguments)
{
    ToolProcess process (program, scratchFolder);
    process.start (arguments);
    return process.wait();
}
