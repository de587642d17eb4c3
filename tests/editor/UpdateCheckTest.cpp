#include <gtest/gtest.h>

#include "AlertTestSupport.h"
#include "DroppingSite.h"
#include "EditorTestSupport.h"
#include "TestHttpServer.h"
#include "editor/KalvorenAudioProcessorEditor.h"
#include "editor/UpdateChecker.h"
#include "processor/KalvorenAudioProcessor.h"

#include <memory>
#include <vector>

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

    EXPECT_EQ (request.requestLine, "POST /" + server.site().getSubPath() + "kalvoren_update.php HTTP/1.1");
    EXPECT_TRUE (request.headerLines.contains ("Content-Type: application/x-www-form-urlencoded", true))
        << request.headerLines.joinIntoString (" | ");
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
    } cases[] = { { 202, false, true }, { 202, true, true }, { 200, true, false }, { 204, true, false },
                  { 404, true, false }, { 0, true, true },   { 0, false, false } };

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

        ASSERT_TRUE (pumpUntil ([&] { return server.closedCount() == 1; }));
        expectFormPostOfTheVersion (server);

        if (status == 202)
        {
            EXPECT_TRUE (pumpUntil ([&] { return badge->isVisible(); }));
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

TEST (UpdateCheck, AServerThatNeverAnswersIsGivenUpAfterAboutASecondWhileTheWindowKeepsRunning)
{
    TestHttpServer server (0);
    KalvorenAudioProcessor processor;
    // Started first, so that it counts through the whole check however late this thread
    // sees the request arrive on a busy machine.
    CountingTimer timer;
    timer.startTimer (50);
    KalvorenAudioProcessorEditor editor (processor, server.site());
    const auto start = juce::Time::getMillisecondCounter();
    editor.addToDesktop (0);
    editor.setVisible (true);

    // The constructor has returned although the request is still waiting for its answer.
    EXPECT_EQ (server.closedCount(), 0);
    ASSERT_TRUE (pumpUntil ([&] { return server.receivedCount() == 1; }));
    ASSERT_TRUE (pumpUntil ([&] { return server.closedCount() == 1; }, 20000));
    const auto waited = (int) (juce::Time::getMillisecondCounter() - start);

    EXPECT_GE (waited, 500);
    EXPECT_LE (waited, 8000);
    // The message thread kept its timers running throughout; a busy machine fires a 50 ms
    // timer only a few times in the second or so the check lasts.
    EXPECT_GE (timer.ticks, 2);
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
    ASSERT_TRUE (pumpUntil ([&] { return server.receivedCount() == 1; }));

    editor.reset();
    EXPECT_FALSE (server.hasAnswered()); // closing did not wait for the server

    // A new window opened while the old request is still pending, on a site that refuses the
    // connection, so its own check leaves its flag as it is: the late 202 of the closed
    // window must not reach it.
    KalvorenAudioProcessorEditor next (processor, refusingSite());
    next.addToDesktop (0);
    next.setVisible (true);

    ASSERT_TRUE (pumpUntil ([&] { return server.closedCount() == 1; }));
    pumpMessages (300);

    EXPECT_FALSE (next.getUpdateAvailable());
    EXPECT_FALSE (findBadge (next)->isVisible());
}

// Twenty editors opened at once used to start twenty checks. Now one check runs at a time:
// the editors of one site share it, those opened later get its answer without asking again,
// and a check of another site waits until the one under way has its answer.
TEST (UpdateCheck, OneCheckAtATimeWhoseAnswerEveryEditorOfTheSiteShares)
{
    TestHttpServer updated (202, 300), current (200);
    std::vector<std::unique_ptr<KalvorenAudioProcessor>> processors;
    std::vector<std::unique_ptr<KalvorenAudioProcessorEditor>> editors;

    // Kept off the screen: ten windows repainting on a busy machine can post messages faster
    // than a sanitizer build handles them. The answer each editor holds is what its badge
    // shows (see the tests above).
    const auto open = [&] (const juce::URL& site) -> KalvorenAudioProcessorEditor&
    {
        processors.push_back (std::make_unique<KalvorenAudioProcessor>());
        editors.push_back (std::make_unique<KalvorenAudioProcessorEditor> (*processors.back(), site));
        return *editors.back();
    };

    for (int i = 0; i < 6; ++i)
        open (updated.site());

    for (int i = 0; i < 3; ++i)
        open (current.site());

    const auto toldOfTheUpdate = [&]
    {
        for (std::size_t i = 0; i < 6; ++i)
            if (! editors[i]->getUpdateAvailable())
                return false;

        return true;
    };

    ASSERT_TRUE (pumpUntil ([&] { return toldOfTheUpdate() && current.closedCount() == 1; }));
    EXPECT_EQ (updated.receivedCount(), 1);
    ASSERT_EQ (current.receivedCount(), 1);
    EXPECT_GE (current.requests().front().receivedAtMs, updated.firstAnswerAtMs());

    for (std::size_t i = 6; i < 9; ++i)
        EXPECT_FALSE (editors[i]->getUpdateAvailable());

    auto& later = open (updated.site());
    EXPECT_TRUE (later.getUpdateAvailable());
    EXPECT_EQ (updated.receivedCount(), 1);
    expectFormPostOfTheVersion (updated);
}

// Unloading shuts the framework down, which stops the checking thread before the code it
// runs goes away; with a site that drops connections the old check held the host for the
// whole connect timeout of three seconds, longest when the editors closed before their checks
// had begun to connect (a host restoring a session, then closing it). The limit here leaves
// room for a busy machine.
TEST (UpdateCheck, UnloadingDuringAConnectionThatIsDroppedWaitsAboutASecondAtMost)
{
    struct Case
    {
        const char* description;
        int editors;
        int openForMs;
    };

    for (const auto& c : { Case { "one editor, its check connecting", 1, 100 }, Case { "twenty editors closed at once", 20, 0 } })
    {
        SCOPED_TRACE (c.description);
        DroppingSite dropping;
        auto processor = std::make_unique<KalvorenAudioProcessor>();
        std::vector<std::unique_ptr<KalvorenAudioProcessorEditor>> editors;

        for (int i = 0; i < c.editors; ++i)
            editors.push_back (std::make_unique<KalvorenAudioProcessorEditor> (*processor, dropping.site()));

        pumpMessages (c.openForMs);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        editors.clear();
        processor.reset();
        UpdateChecker::deleteInstance();
        const auto waited = juce::Time::getMillisecondCounterHiRes() - start;

        EXPECT_LT (waited, 2000.0);
    }
}
