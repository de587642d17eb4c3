#pragma once

#include <juce_core/juce_core.h>

/**
    A web site on 127.0.0.1 that drops every connection attempt unanswered, as a firewall that
    drops packets does: its listener's queue is kept full, and the system then ignores new
    connection requests instead of refusing them, so a client waits for its connect timeout.
*/
class DroppingSite
{
public:
    DroppingSite();
    ~DroppingSite();

    juce::URL site() const;

private:
    int listener = -1;
    int queueFiller = -1;
    int port = 0;

    JUCE_DECLARE_NON_COPYABLE (DroppingSite)
};
