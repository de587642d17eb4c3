/*
 * Starts the leveler. --version or --help prints and quits before any window opens; otherwise each
 * argument is taken as a file or folder relative to the working directory and added to a new
 * window.
 */
#include "LevelerApplication.h"

#include <cstdio>

void LevelerApplication::initialise (const juce::String&)
{
    const auto arguments = getCommandLineParameterArray();

    if (arguments.contains ("--version"))
    {
        std::printf ("kalvoren-leveler %s\n", KALVOREN_VERSION);
        quit();
        return;
    }

    if (arguments.contains ("--help"))
    {
        std::printf ("Usage: kalvoren-leveler [FILE|FOLDER]...\n"
                     "Opens the Kalvoren Leveler window with the given audio files, and the audio files in the given folders.\n");
        quit();
        return;
    }

    window = std::make_unique<LevelerWindow>();
    juce::Array<juce::File> files;

    for (const auto& argument : arguments)
        files.add (juce::File::getCurrentWorkingDirectory().getChildFile (argument.unquoted()));

    window->getView().addFiles (files);
}

void LevelerApplication::shutdown() { window.reset(); }

void LevelerApplication::systemRequestedQuit()
{
    if (window == nullptr)
    {
        quit();
        return;
    }

    // With a window open, the view decides when to quit and quits only through the callback it is
    // given.
    window->getView().requestQuit ([] { juce::JUCEApplication::quit(); });
}
