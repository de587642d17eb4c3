#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>

/**
    One output meter column as screen readers find it: a read-only value ("Output left, 7 of
    11 segments") read from the processor's segment count whenever a reader asks. It paints
    nothing and lets every mouse event through to the face beneath, and it never announces
    changes, which come many times a second.
*/
class MeterReadout : public juce::Component
{
public:
    static constexpr int segmentCount = 11;

    MeterReadout (const juce::String& title, const std::atomic<std::int32_t>& segments);

    /** What a reader says for a segment count. */
    static juce::String describe (const juce::String& title, int segments);

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    const std::atomic<std::int32_t>& segments;
};
