#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/**
    Asks the maker's web site whether a newer version than this one is published. The client
    sends only its own version; the server answers 202 when a newer one exists.

    One thread of its own asks, one site at a time, and nobody waits for it: every editor
    opened while a site is being asked shares that check, and editors opened after it get its
    answer at once. A site that gave no answer is asked again by the next editor. When the
    framework shuts down, which happens before a host unloads the plug-in, the query under way
    is cancelled and the thread stopped, so nothing outlives the code it runs; each phase of a
    query waits at most about a second, and so does the shutdown.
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

    /** Sets the flag from the site's answer: at once when the answer is known, otherwise when
        the check of that site, started now or already under way, gets it. Returns at once.
        The checker holds the flag weakly, so a flag nobody else keeps is simply dropped.
        Returns false if the checking thread could not be started; the flag is then left as
        it is. */
    bool startCheck (const juce::URL& site, std::shared_ptr<std::atomic<bool>> updateAvailable);

    /** Posts the version to the site's update script and sets the flag when the server answers
        202; any other status clears it. Without an answer (no network, refused, timed out)
        the flag keeps its value. Blocks the calling thread for a few seconds at most. */
    static void checkForUpdate (const juce::URL& site, std::atomic<bool>& updateAvailable);

    JUCE_DECLARE_SINGLETON (UpdateChecker, false)

private:
    class Worker;

    struct Pending
    {
        juce::URL site;
        std::vector<std::weak_ptr<std::atomic<bool>>> flags;
    };

    static std::unique_ptr<juce::WebInputStream> createQuery (const juce::URL& site);

    /** Whether the server says an update exists; nothing when it gave no answer. */
    static std::optional<bool> ask (juce::WebInputStream& query);

    /** Called by the worker: makes the query of the next site to ask, as the one a shutdown
        cancels; false when there is none, or the shutdown has begun. */
    bool nextQuery (std::unique_ptr<juce::WebInputStream>& query);

    /** Called by the worker: records the answer for the site at the head of the queue. */
    void finishSite (std::optional<bool> answer);

    std::mutex lock;
    std::vector<Pending> queue; // the first is being asked
    std::map<juce::String, bool> answers;
    juce::WebInputStream* queryUnderWay = nullptr;
    std::unique_ptr<Worker> worker;
};
