#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** One of the project's programs run as a child process, with its standard output and error captured. */
class ToolProcess
{
public:
    struct Result
    {
        int exitCode = -1; // the signal number, negated, when a signal ended the process
        juce::String output, errors;
    };

    ToolProcess (juce::String program, const juce::File& scratchFolder);
    ~ToolProcess();

    void start (const juce::StringArray& arguments);
    void sendSignal (int signalNumber) const;
    Result wait();

    /** Starts, waits and returns the result. */
    static Result run (const juce::String& program, const juce::File& scratchFolder, const juce::StringArray& arguments);

private:
    juce::String program;
    juce::File outputFile, errorFile;
    pid_t pid = -1;
};
