/*
 * Holds a knob's cap and pivot itself and turns the cap by slider position, with the same mapping
 * as CustomLookAndFeel's knob path; a position of 0.25 turns it -75 degrees.
 */
#include "CustomLookAndFeel_Knob.h"

CustomLookAndFeel_Knob::CustomLookAndFeel_Knob (ScaledArtwork::Asset capToUse, float pivotXToUse, float pivotYToUse)
    : cap (capToUse)
    , pivotX (pivotXToUse)
    , pivotY (pivotYToUse)
{
}

void CustomLookAndFeel_Knob::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPosProportional, float, float, juce::Slider&)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // The knob's own rotary angles are ignored: the printed scale always spans +-150 degrees.
    const float degrees = sliderPosProportional * 300.0f - 150.0f;
    const float radians = degrees * 3.1415927f / 180.0f;

    ScaledArtwork::drawTransformed (g, cap, juce::AffineTransform().rotated (radians, pivotX, pivotY));
}
