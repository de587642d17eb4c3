#include "ToolProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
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

void ToolProcess::start (const juce::StringArray& arguments, std::optional<int> descriptorLimit)
{
    std::vector<std::string> strings { program.toStdString() };

    for (const auto& argument : arguments)
        strings.push_back (argument.toStdString());

    std::vector<char*> argv;

    for (auto& string : strings)
        argv.push_back (string.data());

    argv.push_back (nullptr);

    const auto outputPath = outputFile.getFullPathName().toStdString();
    const auto errorPath = errorFile.getFullPathName().toStdString();
    pid = ::fork();

    if (pid != 0)
        return;

    // The child: only calls that are safe between fork and exec.
    const auto redirect = [] (const char* path, int flags, int target)
    {
        const int descriptor = ::open (path, flags, 0644);
        return descriptor == target || (descriptor >= 0 && ::dup2 (descriptor, target) >= 0 && ::close (descriptor) == 0);
    };

    // Descriptors the test itself holds would count against the limit.
    ::close_range (3, ~0u, 0);

    if (descriptorLimit.has_value())
    {
        const rlimit limit { (rlim_t) *descriptorLimit, (rlim_t) *descriptorLimit };

        if (::setrlimit (RLIMIT_NOFILE, &limit) != 0)
            ::_exit (127);
    }

    if (redirect ("/dev/null", O_RDONLY, STDIN_FILENO) && redirect (outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO)
        && redirect (errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO))
        ::execve (argv[0], argv.data(), environ);

    ::_exit (127);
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

        while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
        {
        }

        pid = -1;
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -WTERMSIG (status);
    }

    result.output = outputFile.loadFileAsString();
    result.errors = errorFile.loadFileAsString();
    outputFile.deleteFile();
    errorFile.deleteFile();
    return result;
}

ToolProcess::Result ToolProcess::run (const juce::String& program,
                                      const juce::File& scratchFolder,
                                      const juce::StringArray& arguments,
                                      std::optional<int> descriptorLimit)
{
    ToolProcess process (program, scratchFolder);
    process.start (arguments, descriptorLimit);
    return process.wait();
}
