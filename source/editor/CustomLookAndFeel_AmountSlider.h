#pragma once

#include "CustomLookAndFeel.h"

/** Draws the Amount knob as the amountKnob cap turned about its pivot. */
class CustomLookAndFeel_AmountSlider : public CustomLookAndFeel
{
public:
    CustomLookAndFeel_AmountSlider() = default;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel_AmountSlider)
};
