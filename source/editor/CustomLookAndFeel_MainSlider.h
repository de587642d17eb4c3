/*
 * Declares the Level fader's look, which overrides only linear drawing and leaves everything else
 * to CustomLookAndFeel.
 */
#pragma once

#include "CustomLookAndFeel.h"

/** Draws the Level fader as the levelThumb cap travelling along the printed scale. */
class CustomLookAndFeel_MainSlider : public CustomLookAndFeel
{
public:
    /* It is built with no knob cap, so a rotary slider given this look gets the default V4 knob. */
    CustomLookAndFeel_MainSlider() = default;

    void drawLinearSlider (juce::Graphics&,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPos,
                           float minSliderPos,
                           float maxSliderPos,
                           juce::Slider::SliderStyle,
                           juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel_MainSlider)
};
