#pragma once

#include "CustomLookAndFeel.h"

/** Draws the Sense knob as the senseKnob cap turned about its pivot. */
class CustomLookAndFeel_SenseSlider : public CustomLookAndFeel
{
public:
    CustomLookAndFeel_SenseSlider() = default;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel_SenseSlider)
};
