/*
 * Draws rotary sliders for the shared base. A look built with a knob cap turns that cap about its
 * pivot by the slider's position. A look built without one hands rotary drawing to LookAndFeel_V4
 * unchanged.
 */
#include "CustomLookAndFeel.h"

CustomLookAndFeel::CustomLookAndFeel() = default;

CustomLookAndFeel::CustomLookAndFeel (ScaledArtwork::Asset knobCap, float pivotX, float pivotY)
    : knob (Knob { knobCap, pivotX, pivotY })
{
}

void CustomLookAndFeel::drawRotarySlider (juce::Graphics& g,
                                          int x,
                                          int y,
                                          int width,
                                          int height,
                                          float sliderPosProportional,
                                          float rotaryStartAngle,
                                          float rotaryEndAngle,
                                          juce::Slider& slider)
{
    if (! knob.has_value())
    {
        LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle, slider);
        return;
    }

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // The knob's own rotary angles are ignored: the printed scale always spans +-150 degrees.
    const float degrees = sliderPosProportional * 300.0f - 150.0f;
    // A position of 0.5 gives 0 degrees, upright; 0 gives -150 degrees and 1 gives +150, about
    // 2.618 radians either way.
    const float radians = degrees * 3.1415927f / 180.0f;

    ScaledArtwork::drawTransformed (g, knob->cap, juce::AffineTransform().rotated (radians, knob->pivotX, knob->pivotY));
}
