#include "CustomLookAndFeel_AmountSlider.h"

#include "KalvorenAssets.h"

void CustomLookAndFeel_AmountSlider::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPosProportional, float, float, juce::Slider&)
{
    const auto cap = juce::ImageCache::getFromMemory (BinaryData::amountKnob_png, BinaryData::amountKnob_pngSize);
    drawKnobCap (g, cap, 22.5f, 22.81f, sliderPosProportional);
}
