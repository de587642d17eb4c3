#pragma once

#include "CustomLookAndFeel.h"
#include "ScaledArtwork.h"

/**
    Draws a rotary slider as a knob cap image turned about its pivot: 300 degrees of sweep,
    upright at the centre of the range, clockwise as the value rises. The knobs differ only
    in their cap and its pivot.
*/
class CustomLookAndFeel_Knob : public CustomLookAndFeel
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

protected:
    /** The cap is one of the embedded images; the pivot is in the knob's own pixels. */
    CustomLookAndFeel_Knob (ScaledArtwork::Asset cap, float pivotX, float pivotY);

private:
    const ScaledArtwork::Asset cap;
    const float pivotX, pivotY;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel_Knob)
};
