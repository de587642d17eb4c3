#include <gtest/gtest.h>

#include "AlertTestSupport.h"
#include "EditorTestSupport.h"
#include "TestHttpServer.h"
#include "editor/KalvorenAudioProcessorEditor.h"
#include "editor/UpdateChecker.h"
#include "processor/KalvorenAudioProcessor.h"

#include <memory>

using namespace AlertTestSupport;
using namespace EditorTestSupport;

namespace
{
juce::Component* findBadge (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (child->getBounds() == juce::Rectangle<int> (230, 6, 24, 24))
            return child;

    return nullptr;
}

void expectFormPostOfTheVersion (const TestHttpServer& server)
{
    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& request = requests.front();

    EXPECT_EQ (request.requestLine, "POST /kalvoren_update.php HTTP/1.1");
    EXPECT_TRUE (request.headerLines.contains ("Content-Type: application/x-www-form-urlencoded", true)) << request.headerLines.joinIntoString (" | ");
    EXPECT_EQ (request.body, "v=1.1.0");
}

class CountingTimer : public juce::Timer
{
public:
    void timerCallback() override { ++ticks; }
    int ticks = 0;
};
} // namespace

TEST (UpdateCheck, OnlyStatus202MeansAnUpdateAndNoAnswerLeavesTheFlagAsItWas)
{
    const struct
    {
        int status; // 0: nothing listens
        bool before;
        bool after;
    } cases[] = { { 202, false, true }, { 202, true, true }, { 200, true, false }, { 204, true, false }, { 404, true, false }, { 0, true, true }, { 0, false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "status " << c.status << ", flag before " << c.before);
        std::atomic<bool> flag { c.before };

        if (c.status == 0)
        {
            UpdateChecker::checkForUpdate (refusingSite(), flag);
            EXPECT_EQ (flag.load(), c.after);
            continue;
        }

        TestHttpServer server (c.status);
        UpdateChecker::checkForUpdate (server.site(), flag);
        EXPECT_EQ (flag.load(), c.after);
        expectFormPostOfTheVersion (server);
    }
}

TEST (UpdateCheck, TheShippedSiteIsTheMakersOverHttps)
{
    const auto site = UpdateChecker::makerSite();
    EXPECT_EQ (site.getScheme(), "https");
    EXPECT_EQ (site.getDomain(), "www.varne-audio.com");
    EXPECT_EQ (site.getSubPath(), "");
}

TEST (UpdateCheck, TheOpenWindowShowsTheBadgeFor202AndNothingForAnyOtherAnswer)
{
    const int statuses[] = { 202, 200, 204, 404 };

    for (const auto status : statuses)
    {
        SCOPED_TRACE (status);
        TestHttpServer server (status);
        KalvorenAudioProcessor processor;
        KalvorenAudioProcessorEditor editor (processor, server.site());
        editor.addToDesktop (0);
        editor.setVisible (true);
        auto* badge = findBadge (editor);
        ASSERT_NE (badge, nullptr);

        ASSERT_TRUE (pumpUntil ([&]
                                { return server.closedCount() == 1; }));
        expectFormPostOfTheVersion (server);

        if (status == 202)
        {
            EXPECT_TRUE (pumpUntil ([&]
                                    { return badge->isVisible(); }));
        }
        else
        {
            pumpMessages (150);
            EXPECT_FALSE (badge->isVisible());
            EXPECT_FALSE (editor.getUpdateAvailable());
        }

        EXPECT_EQ (countVisibleAlerts(), 0);
    }
}

TEST (UpdateCheck, ARefusedConnectionLeavesTheWindowAsIfNoUpdateExisted)
{
    KalvorenAudioProcessor processor;
    KalvorenAudioProcessorEditor editor (processor, refusingSite());
    editor.addToDesktop (0);
    editor.setVisible (true);
    pumpMessages (300);

    EXPECT_FALSE (editor.getUpdateAvailable());
    EXPECT_FALSE (findBadge (editor)->isVisible());
    EXPECT_EQ (countVisibleAlerts(), 0);
}

TEST (UpdateCheck, AServerThatNeverAnswersIsGivenUpAfterAboutThreeSecondsWhileTheWindowKeepsRunning)
{
    TestHttpServer server (0);
    KalvorenAudioProcessor processor;
    KalvorenAudioProcessorEditor editor (processor, server.site());
    editor.addToDesktop (0);
    editor.setVisible (true);

    // The constructor has returned although the request is still waiting for its answer.
    ASSERT_TRUE (pumpUntil ([&]
                            { return server.receivedCount() == 1; }));
    EXPECT_EQ (server.closedCount(), 0);

    CountingTimer timer;
    timer.startTimer (50);
    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (pumpUntil ([&]
                            { return server.closedCount() == 1; },
                            20000));
    const auto waited = (int) (juce::Time::getMillisecondCounter() - start);

    EXPECT_GE (waited, 2000);
    EXPECT_LE (waited, 8000);
    EXPECT_GE (timer.ticks, 10); // the message thread kept its timers running throughout
    pumpMessages (100);
    EXPECT_FALSE (findBadge (editor)->isVisible());
    EXPECT_EQ (countVisibleAlerts(), 0);
}

TEST (UpdateCheck, ClosingTheWindowWhileTheRequestIsPendingDropsTheLateAnswer)
{
    TestHttpServer server (202, 2000);
    KalvorenAudioProcessor processor;
    auto editor = std::make_unique<KalvorenAudioProcessorEditor> (processor, server.site());
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&]
                            { return server.receivedCount() == 1; }));

    editor.reset();
    EXPECT_FALSE (server.hasAnswered()); // closing did not wait for the server

    // A new window opened while the old request is still pending, on a site that refuses the
    // connection, so its own check leaves its flag as it is: the late 202 of the closed
    // window must not reach it.
    KalvorenAudioProcessorEditor next (processor, refusingSite());
    next.addToDesktop (0);
    next.setVisible (true);

    ASSERT_TRUE (pumpUntil ([&]
                            { return server.closedCount() == 1; }));
    pumpMessages (300);

    EXPECT_FALSE (next.getUpdateAvailable());
    EXPECT_FALSE (findBadge (next)->isVisible());
}
