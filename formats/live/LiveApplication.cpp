/*
 * Runs the live program from start to exit. initialise() parses options, opens the settings file,
 * builds the session, applies a state file and parameter options, and starts audio. It then either
 * reports the device on stdout or opens a window. Errors before running end through fail(), with
 * exit code 2 for bad options and 1 otherwise. SIGINT and SIGTERM only set an atomic that a 50 ms
 * timer on the message thread polls, so a stop goes through quit() and shutdown(), which saves the
 * session.
 */
#include "LiveApplication.h"

#include "JackDeviceType.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace
{
// Holds the number of the last stop signal; zero means none has arrived.
std::atomic<int> stopSignal { 0 };

static_assert (std::atomic<int>::is_always_lock_free, "the signal handler may only touch a lock-free atomic");

void requestStop (int signalNumber) { stopSignal.store (signalNumber); }

void installStopHandlers()
{
    // Zero-initialised, so sa_flags is empty; the same action is installed for SIGINT and SIGTERM.
    struct sigaction action
    {
    };
    action.sa_handler = requestStop;
    sigemptyset (&action.sa_mask);

    for (int signalNumber : { SIGINT, SIGTERM })
        sigaction (signalNumber, &action, nullptr);
}
} // namespace

juce::File LiveApplication::getSettingsFile()
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // A relative or empty XDG_CONFIG_HOME is ignored and ~/.config is used instead.
    const juce::File folder (juce::File::isAbsolutePath (configHome) ? configHome : "~/.config");
    return folder.getChildFile ("kalvoren-live.settings");
}

void LiveApplication::initialise (const juce::String&)
{
    installStopHandlers();

    LiveOptions options;

    if (auto result = LiveOptions::parse (getCommandLineParameterArray(), juce::File::getCurrentWorkingDirectory(), options);
        result.failed())
        return fail (result.getErrorMessage(), 2);

    if (options.showHelp || options.showVersion)
    {
        std::cout << (options.showHelp ? LiveOptions::getUsage() : "kalvoren-live " + getApplicationVersion() + "\n") << std::flush;
        return quit();
    }

    // Without a DISPLAY variable no window can be shown, so the program also runs headless then.
    headless = options.headless || juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty();

    juce::PropertiesFile::Options settingsOptions;
    settingsOptions.applicationName = "kalvoren-live";
    settingsOptions.storageFormat = juce::PropertiesFile::storeAsXML;
    settings = std::make_unique<juce::PropertiesFile> (getSettingsFile(), settingsOptions);

    // The session is given the settings object, so it is built after it and reset before it in
    // fail() and shutdown().
    session = std::make_unique<LiveSession> (*settings, headless ? LiveSession::Devices::jackOnly : LiveSession::Devices::jackOrAlsa);

    // Applied after the session is built from the remembered settings, so the state file and
    // options take precedence over them.
    if (auto result = applyOptions (options); result.failed())
        return fail (result.getErrorMessage(), 1);

    const auto started = session->start();

    // With a window the user can pick a device in the audio settings.
    if (started.failed() && headless)
        return fail (started.getErrorMessage(), 1);

    // Headless, a device error ends the program with exit code 1; with a window it only shows a
    // warning.
    session->getCallback().onDeviceError = [this] (const juce::String& message)
    {
        if (! headless)
            return juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Kalvoren Live", message);

        std::cerr << "kalvoren-live: " << message << "\n" << std::flush;
        setApplicationReturnValue (1);
        quit();
    };

    if (headless)
        std::cout << "kalvoren-live: running as " << session->describeDevice() << "\n" << std::flush;
    else
        window = std::make_unique<LiveWindow> (*session);

    // The message is capitalised and extended: "no device" becomes "No device. Choose a device
    // under Audio Settings."
    if (started.failed())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                "Kalvoren Live",
                                                started.getErrorMessage().substring (0, 1).toUpperCase()
                                                    + started.getErrorMessage().substring (1) + ". Choose a device under Audio Settings.");

    startTimer (50);
}

juce::Result LiveApplication::applyOptions (const LiveOptions& options)
{
    if (options.stateFile.has_value())
    {
        const auto& file = *options.stateFile;
        juce::MemoryBlock state;

        // An empty file fails just as a missing or unreadable one does.
        if (! file.existsAsFile() || ! file.loadFileAsData (state) || state.isEmpty())
            return juce::Result::fail ("state file " + file.getFullPathName() + ": missing, empty or unreadable");

        if (auto result = session->loadState (state); result.failed())
            return juce::Result::fail ("state file " + file.getFullPathName() + ": " + result.getErrorMessage());
    }

    // Parameters are set in command-line order; the first one that fails stops the rest, and its
    // error is returned unchanged.
    for (const auto& parameter : options.parameters)
        if (auto result = session->setParameter (parameter.parameterName, parameter.normalised); result.failed())
            return result;

    return juce::Result::ok();
}

void LiveApplication::fail (const juce::String& message, int exitCode)
{
    std::cerr << "kalvoren-live: " << message << "\n" << std::flush;
    // Nothing was started, so nothing is remembered from this run.
    session.reset();
    settings.reset();
    setApplicationReturnValue (exitCode);
    quit();
}

void LiveApplication::timerCallback()
{
    // Runs on the message thread, where quit() may be called, which the signal handler cannot do.
    if (stopSignal.load() != 0)
    {
        stopTimer();
        quit();
    }
}

void LiveApplication::shutdown()
{
    stopTimer();
    // The window was built on the session, so it is destroyed before the session is saved and
    // reset.
    window.reset();

    // Null when fail() ran or help or version was shown, and nothing is saved then.
    if (session != nullptr)
        session->save();

    session.reset();
    settings.reset();
}

START_JUCE_APPLICATION (LiveApplication)
