#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "AccessibleSlider.h"
#include "ControlKeys.h"
#include "FocusOutline.h"
#include "MeterReadout.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

struct ParameterInfo;

/**
    Makes the face usable by keyboard and screen reader: the controls' titles, roles, help
    texts and Tab order, the keys (ControlKeys), the focus outline and the two meters as
    read-only values. The face takes keyboard focus when its background is clicked, never by
    itself; a mouse click on a control leaves the focus where it was, as before.
*/
class KeyboardAndReaderAccess
{
public:
    struct SliderFacts
    {
        AccessibleSlider& slider;
        const ParameterInfo& parameter;
    };

    struct MeterFacts
    {
        const std::atomic<std::int32_t>& segments;
        juce::Rectangle<int> column;
    };

    /** The face's controls; the sliders in Tab order, the meters left and right. */
    struct Controls
    {
        juce::Button& enable;
        std::array<SliderFacts, 4> sliders;
        juce::Button& logo;
        juce::Button& notice;
        std::array<MeterFacts, 2> meters;
    };

    KeyboardAndReaderAccess (juce::Component& face, const Controls&);

    /** Draws the focus outline; the face calls it after painting its children. */
    void paintFocusOutline (juce::Graphics& g) const { outline.paint (g); }

private:
    static std::vector<juce::Slider*> slidersOf (const Controls&);
    static std::vector<juce::Component*> tabOrder (const Controls&);

    std::unique_ptr<MeterReadout> leftMeter;
    std::unique_ptr<MeterReadout> rightMeter;
    ControlKeys keys;
    FocusOutline outline;
};
