/*
 * Draws the Level cap for a vertical linear slider at a height derived from the slider's position.
 * Every other linear style gets only LookAndFeel_V2's default thumb.
 */
#include "CustomLookAndFeel_MainSlider.h"

#include "ScaledArtwork.h"

void CustomLookAndFeel_MainSlider::drawLinearSlider (juce::Graphics& g,
                                                     int x,
                                                     int y,
                                                     int width,
                                                     int height,
                                                     float sliderPos,
                                                     float minSliderPos,
                                                     float maxSliderPos,
                                                     juce::Slider::SliderStyle style,
                                                     juce::Slider& slider)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    const auto r = (float) getSliderThumbRadius (slider);

    if (style != juce::Slider::LinearVertical)
    {
        LookAndFeel_V2::drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto thumb = ScaledArtwork::bounds (ScaledArtwork::Asset::levelThumb);
    const int w = thumb.getWidth();
    const int h = thumb.getHeight();
    // The top grows linearly with sliderPos. It is scaled by (maxSliderPos - half - r) /
    // (maxSliderPos + r) and then moved up by the thumb radius r.
    const int half = h / 2;

    // Maps the track (sliderPos 12 to 256) so the cap's centre line follows the printed
    // 0 dB to -12 dB scale; the cap is drawn unscaled at the slider's left edge.
    const auto top = (int) (((maxSliderPos - (float) half - r) / (r + maxSliderPos)) * sliderPos - r);

    // The cap is drawn from the artwork's full area into a rectangle of the same size, so it is
    // never stretched.
    ScaledArtwork::draw (g, ScaledArtwork::Asset::levelThumb, { 0, top, w, h }, thumb);
}
