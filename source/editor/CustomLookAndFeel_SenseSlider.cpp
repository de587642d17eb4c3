#include "CustomLookAndFeel_SenseSlider.h"

#include "KalvorenAssets.h"

void CustomLookAndFeel_SenseSlider::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPosProportional, float, float, juce::Slider&)
{
    const auto cap = juce::ImageCache::getFromMemory (BinaryData::senseKnob_png, BinaryData::senseKnob_pngSize);
    drawKnobCap (g, cap, 22.5f, 22.81f, sliderPosProportional);
}
