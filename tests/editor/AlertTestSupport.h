#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "EditorTestSupport.h"

#include <functional>
#include <vector>

namespace AlertTestSupport
{
/** Every alert window in existence with this title, shown or hidden. */
inline std::vector<juce::AlertWindow*> findAlerts (const juce::String& title)
{
    std::vector<juce::AlertWindow*> alerts;

    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (alert->getName() == title)
                alerts.push_back (alert);

    return alerts;
}

inline int countVisibleAlerts()
{
    int count = 0;

    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            count += alert->isVisible() ? 1 : 0;

    return count;
}

inline std::vector<juce::TextButton*> buttonsOf (const juce::AlertWindow& alert)
{
    std::vector<juce::TextButton*> buttons;

    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (button);

    return buttons;
}

inline juce::StringArray buttonTexts (const juce::AlertWindow& alert)
{
    juce::StringArray texts;

    for (auto* button : buttonsOf (alert))
        texts.add (button->getButtonText());

    return texts;
}

/** A real left click through the window's peer, as the user's mouse would give it. */
inline void clickAt (juce::Component& window, juce::Point<float> position)
{
    auto& peer = *window.getPeer();
    static juce::int64 time = juce::Time::currentTimeMillis();

    for (bool down : { false, true, false })
    {
        time += 300;
        juce::ModifierKeys::currentModifiers = down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys();
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                               position,
                               juce::ModifierKeys::currentModifiers,
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation,
                               time);
    }

    EditorTestSupport::pumpMessages (30);
}

/** Runs the message loop until a condition holds or a generous limit passes. */
inline bool pumpUntil (const std::function<bool()>& condition, int limitMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        EditorTestSupport::pumpMessages (5);
    }

    return true;
}

/** A web site address on which nothing listens, so a connection is refused at once. Each
    has a path of its own, as TestHttpServer's sites do, so that no answer remembered for a
    server that once had the same port can stand for it. */
inline juce::URL refusingSite()
{
    static int sites = 0;
    juce::StreamingSocket socket;
    socket.createListener (0, "127.0.0.1");
    const auto port = socket.getBoundPort();
    socket.close();
    return juce::URL ("http://127.0.0.1:" + juce::String (port) + "/refused-" + juce::String (++sites) + "/");
}
} // namespace AlertTestSupport
