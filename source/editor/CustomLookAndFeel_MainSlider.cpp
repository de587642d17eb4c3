#include "CustomLookAndFeel_MainSlider.h"

#include "KalvorenAssets.h"

void CustomLookAndFeel_MainSlider::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    const auto r = (float) getSliderThumbRadius (slider);

    if (style != juce::Slider::LinearVertical)
    {
        LookAndFeel_V2::drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto thumb = juce::ImageCache::getFromMemory (BinaryData::levelThumb_png, BinaryData::levelThumb_pngSize);
    const int w = thumb.getWidth();
    const int h = thumb.getHeight();
    const int half = h / 2;

    // Maps the track (sliderPos 12 to 256) so the cap's centre line follows the printed
    // 0 dB to -12 dB scale; the cap is drawn unscaled at the slider's left edge.
    const auto top = (int) (((maxSliderPos - (float) half - r) / (r + maxSliderPos)) * sliderPos - r);

    g.drawImage (thumb, 0, top, w, h, 0, 0, w, h);
}
