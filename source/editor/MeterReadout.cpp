/*
 * Exposes an output meter to screen readers as a read-only progress bar whose value is read from
 * the processor's atomic segment count each time a reader asks. SegmentsValue does the reading; it
 * holds references to both the meter, for its title, and the counter, so neither may go before the
 * handler.
 */
#include "MeterReadout.h"

namespace
{
class SegmentsValue : public juce::AccessibilityValueInterface
{
public:
    SegmentsValue (const juce::Component& meterToRead, const std::atomic<std::int32_t>& segmentsToRead)
        : meter (meterToRead)
        , segments (segmentsToRead)
    {
    }

    bool isReadOnly() const override { return true; }
    double getCurrentValue() const override { return (double) lit(); }
    // Writes from a reader are ignored, as the value is read-only.
    void setValue (double) override {}
    juce::String getCurrentValueAsString() const override { return MeterReadout::describe (meter.getTitle(), lit()); }
    void setValueAsString (const juce::String&) override {}
    AccessibleValueRange getRange() const override { return { { 0.0, (double) MeterReadout::segmentCount }, 1.0 }; }

private:
    // The count is clamped to the meter's range: 14 reads as 11, and -1 as 0.
    int lit() const { return juce::jlimit (0, MeterReadout::segmentCount, (int) segments.load (std::memory_order_relaxed)); }

    const juce::Component& meter;
    const std::atomic<std::int32_t>& segments;
};
} // namespace

MeterReadout::MeterReadout (const juce::String& title, const std::atomic<std::int32_t>& segmentsToRead)
    : segments (segmentsToRead)
{
    setTitle (title);
    // The meter lies over the face, so clicks pass through it to the face beneath.
    setInterceptsMouseClicks (false, false);
}

juce::String MeterReadout::describe (const juce::String& title, int lit)
{
    return title + ", " + juce::String (lit) + " of " + juce::String (segmentCount) + " segments";
}

std::unique_ptr<juce::AccessibilityHandler> MeterReadout::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this,
        juce::AccessibilityRole::progressBar,
        juce::AccessibilityActions {},
        juce::AccessibilityHandler::Interfaces { std::make_unique<SegmentsValue> (*this, segments) });
}
