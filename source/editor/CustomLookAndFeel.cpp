#include "CustomLookAndFeel.h"

CustomLookAndFeel::CustomLookAndFeel() = default;

void CustomLookAndFeel::drawKnobCap (juce::Graphics& g, const juce::Image& cap, float pivotX, float pivotY, float sliderPosProportional)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // The knob's own rotary angles are ignored: the printed scale always spans +-150 degrees.
    const float degrees = sliderPosProportional * 300.0f - 150.0f;
    const float radians = degrees * 3.1415927f / 180.0f;

    g.drawImageTransformed (cap, juce::AffineTransform().rotated (radians, pivotX, pivotY), false);
}
