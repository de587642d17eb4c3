#include "BatchRenderer.h"
#include "CommandLineParser.h"
#include "RenderPlan.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace
{
/** JUCE's plug-in hosting logs each load to standard error; the tool reports for itself. */
class SilentLogger : public juce::Logger
{
public:
    ~SilentLogger() override
    {
        if (juce::Logger::getCurrentLogger() == this)
            juce::Logger::setCurrentLogger (nullptr);
    }

private:
    void logMessage (const juce::String&) override {}
};

void onInterrupt (int signalNumber)
{
    // The first signal stops the renders cleanly; a second one ends the process at once.
    BatchRenderer::requestCancel();
    std::signal (signalNumber, SIG_DFL);
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    RenderSettings settings;
    const CommandLineParser parser (juce::File::getCurrentWorkingDirectory());

    if (const auto result = parser.parse (arguments, settings); result.failed())
    {
        std::fprintf (stderr, "kalvoren-render: error: %s\n", result.getErrorMessage().toRawUTF8());
        return BatchRenderer::badInput;
    }

    if (settings.showHelp)
    {
        std::printf ("%s\n", CommandLineParser::getUsage().toRawUTF8());
        return BatchRenderer::success;
    }

    if (settings.showVersion)
    {
        std::printf ("kalvoren-render %s\n", KALVOREN_VERSION);
        return BatchRenderer::success;
    }

    std::signal (SIGINT, onInterrupt);
    std::signal (SIGTERM, onInterrupt);
    std::signal (SIGHUP, onInterrupt);

    SilentLogger silentLogger;
    juce::Logger::setCurrentLogger (&silentLogger);
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    RenderPlan plan;

    if (const auto result = RenderPlan::create (settings, plan); result.failed())
    {
        std::fprintf (stderr, "kalvoren-render: error: %s\n", result.getErrorMessage().toRawUTF8());
        return BatchRenderer::badInput;
    }

    if (settings.outputToStandardOutput)
    {
        // Standard output carries the audio alone: everything the tool prints goes to standard error.
        std::fflush (stdout);
        plan.standardOutput = ::dup (STDOUT_FILENO);

        if (plan.standardOutput < 0 || ::dup2 (STDERR_FILENO, STDOUT_FILENO) < 0)
        {
            std::fprintf (stderr, "kalvoren-render: error: cannot use standard output\n");
            return BatchRenderer::badInput;
        }

        // A reader that goes away is reported as a failed write, not a silent death.
        std::signal (SIGPIPE, SIG_IGN);
    }

    BatchRenderer renderer (plan, settings.jobs, settings.quiet);
    return renderer.run();
}
