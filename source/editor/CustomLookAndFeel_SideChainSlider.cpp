#include "CustomLookAndFeel_SideChainSlider.h"

#include "KalvorenAssets.h"

void CustomLookAndFeel_SideChainSlider::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPosProportional, float, float, juce::Slider&)
{
    const auto cap = juce::ImageCache::getFromMemory (BinaryData::sideChainKnob_png, BinaryData::sideChainKnob_pngSize);
    drawKnobCap (g, cap, 22.3f, 22.81f, sliderPosProportional);
}
