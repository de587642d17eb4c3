#include "UpdateChecker.h"

JUCE_IMPLEMENT_SINGLETON (UpdateChecker)

class UpdateChecker::Check : public juce::Thread
{
public:
    Check (const juce::URL& site, std::shared_ptr<std::atomic<bool>> flag)
        : juce::Thread ("Kalvoren update check")
        , query (createQuery (site))
        , updateAvailable (std::move (flag))
    {
    }

    void run() override
    {
        runQuery (*query, *updateAvailable);

        // Lets go of the connection now; the stream itself goes with a later check or at shutdown.
        query->cancel();
    }

    void cancel() { query->cancel(); }

private:
    const std::unique_ptr<juce::WebInputStream> query;
    const std::shared_ptr<std::atomic<bool>> updateAvailable;
};

UpdateChecker::UpdateChecker() = default;

UpdateChecker::~UpdateChecker()
{
    // A cancelled query gives up within about a second.
    for (auto* check : checks)
    {
        check->signalThreadShouldExit();
        check->cancel();
    }

    for (auto* check : checks)
        check->stopThread (5000);

    clearSingletonInstance();
}

juce::URL UpdateChecker::makerSite()
{
    return juce::URL (JucePlugin_ManufacturerWebsite);
}

juce::String UpdateChecker::version()
{
    return JucePlugin_VersionString;
}

bool UpdateChecker::startCheck (const juce::URL& site, std::shared_ptr<std::atomic<bool>> updateAvailable)
{
    for (int i = checks.size(); --i >= 0;)
        if (! checks[i]->isThreadRunning())
            checks.remove (i);

    auto check = std::make_unique<Check> (site, std::move (updateAvailable));

    if (! check->startThread())
        return false;

    checks.add (check.release());
    return true;
}

void UpdateChecker::checkForUpdate (const juce::URL& site, std::atomic<bool>& updateAvailable)
{
    runQuery (*createQuery (site), updateAvailable);
}

std::unique_ptr<juce::WebInputStream> UpdateChecker::createQuery (const juce::URL& site)
{
    // The parameter travels as a form-encoded POST body, not in the request line. The stream
    // is the one URL::createInputStream would make, kept here so that it can be cancelled.
    auto query = std::make_unique<juce::WebInputStream> (site.getChildURL ("kalvoren_update.php").withParameter ("v", version()), true);
    query->withConnectionTimeout (3000);
    return query;
}

void UpdateChecker::runQuery (juce::WebInputStream& query, std::atomic<bool>& updateAvailable)
{
    // Only the status counts; the body is never read.
    if (! query.connect (nullptr) || query.isError())
        return;

    updateAvailable = query.getStatusCode() == 202;
}
