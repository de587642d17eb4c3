#include "UpdateChecker.h"

JUCE_IMPLEMENT_SINGLETON (UpdateChecker)

class UpdateChecker::Worker : public juce::Thread
{
public:
    explicit Worker (UpdateChecker& checker)
        : juce::Thread ("Kalvoren update check")
        , owner (checker)
    {
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::WebInputStream> query;

            if (! owner.nextQuery (query))
            {
                wakeUp.wait (-1);
                continue;
            }

            owner.finishSite (ask (*query));
        }
    }

    juce::WaitableEvent wakeUp;

private:
    UpdateChecker& owner;
};

UpdateChecker::UpdateChecker() = default;

UpdateChecker::~UpdateChecker()
{
    if (worker != nullptr)
    {
        worker->signalThreadShouldExit();

        {
            const std::lock_guard<std::mutex> guard (lock);

            if (queryUnderWay != nullptr)
                queryUnderWay->cancel();
        }

        worker->wakeUp.signal();

        // A cancelled query returns as soon as its current wait ends, within about a second;
        // the longer limit only keeps a stuck network library from hanging the host for good.
        worker->stopThread (5000);
    }

    clearSingletonInstance();
}

juce::URL UpdateChecker::makerSite() { return juce::URL (JucePlugin_ManufacturerWebsite); }

juce::String UpdateChecker::version() { return JucePlugin_VersionString; }

bool UpdateChecker::startCheck (const juce::URL& site, std::shared_ptr<std::atomic<bool>> updateAvailable)
{
    const auto key = site.toString (false);

    // One lock for all of it: a host may open editors from more than one thread.
    const std::lock_guard<std::mutex> guard (lock);

    if (const auto known = answers.find (key); known != answers.end())
    {
        *updateAvailable = known->second;
        return true;
    }

    for (auto& pending : queue)
    {
        if (pending.site.toString (false) == key)
        {
            pending.flags.push_back (updateAvailable);
            return true;
        }
    }

    if (worker == nullptr)
    {
        auto started = std::make_unique<Worker> (*this);

        if (! started->startThread())
            return false;

        worker = std::move (started);
    }

    queue.push_back ({ site, { updateAvailable } });
    worker->wakeUp.signal();
    return true;
}

bool UpdateChecker::nextQuery (std::unique_ptr<juce::WebInputStream>& query)
{
    const std::lock_guard<std::mutex> guard (lock);

    // Checked under the lock: the shutdown signals first and then cancels, under the lock,
    // whatever query it finds, so no query starts unseen.
    if (queue.empty() || juce::Thread::currentThreadShouldExit())
        return false;

    query = createQuery (queue.front().site);
    queryUnderWay = query.get();
    return true;
}

void UpdateChecker::finishSite (std::optional<bool> answer)
{
    const std::lock_guard<std::mutex> guard (lock);
    queryUnderWay = nullptr;

    if (queue.empty())
        return;

    if (answer.has_value())
    {
        answers[queue.front().site.toString (false)] = *answer;

        for (const auto& flag : queue.front().flags)
            if (const auto shared = flag.lock())
                *shared = *answer;
    }

    queue.erase (queue.begin());
}

void UpdateChecker::checkForUpdate (const juce::URL& site, std::atomic<bool>& updateAvailable)
{
    if (const auto answer = ask (*createQuery (site)))
        updateAvailable = *answer;
}

std::unique_ptr<juce::WebInputStream> UpdateChecker::createQuery (const juce::URL& site)
{
    // The parameter travels as a form-encoded POST body, not in the request line. The stream
    // is the one URL::createInputStream would make, kept here so that it can be cancelled.
    auto query = std::make_unique<juce::WebInputStream> (site.getChildURL ("kalvoren_update.php").withParameter ("v", version()), true);

    // Connecting, and each silence while waiting for the answer, is given up after a second,
    // which also bounds how long a cancelled query takes to notice.
    query->withConnectionTimeout (1000);
    return query;
}

std::optional<bool> UpdateChecker::ask (juce::WebInputStream& query)
{
    // Only the status counts; the body is never read.
    if (! query.connect (nullptr) || query.isError())
        return {};

    return query.getStatusCode() == 202;
}
