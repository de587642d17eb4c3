#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

/**
    Asks the maker's web site whether a newer version than this one is published. The client
    sends only its own version; the server answers 202 when a newer one exists.

    Each check runs on a thread of its own that nobody waits for. The checks still running
    are cut short when the framework shuts down, which happens before a host unloads the
    plug-in, so no check outlives the code it runs.
*/
class UpdateChecker : public juce::DeletedAtShutdown
{
public:
    UpdateChecker();
    ~UpdateChecker() override;

    /** The maker's web site: the update script lives on it and the update prompt opens it. */
    static juce::URL makerSite();

    /** The version that is sent to the server and shown in the About window. */
    static juce::String version();

    /** Starts checkForUpdate for a site on a new thread and returns at once. The thread
        co-owns the flag, so the flag outlives whoever started the check. Returns false if
        no thread could be started; the flag is then left as it is. */
    bool startCheck (const juce::URL& site, std::shared_ptr<std::atomic<bool>> updateAvailable);

    /** Posts the version to the site's update script and sets the flag when the server answers
        202; any other status clears it. Without an answer (no network, refused, timed out)
        the flag keeps its value. Blocks the calling thread for at most a few seconds. */
    static void checkForUpdate (const juce::URL& site, std::atomic<bool>& updateAvailable);

    JUCE_DECLARE_SINGLETON (UpdateChecker, false)

private:
    class Check;

    static std::unique_ptr<juce::WebInputStream> createQuery (const juce::URL& site);
    static void runQuery (juce::WebInputStream&, std::atomic<bool>& updateAvailable);

    // Touched on the message thread only: checks start there and the framework shuts down there.
    juce::OwnedArray<Check> checks;
};
