#pragma once

#include <juce_graphics/juce_graphics.h>

/** Measures for telling a face drawn from finer artwork apart from one merely enlarged. */
namespace ImageMeasures
{
/** Luma of a colour on a 0 to 255 scale. */
float luma (juce::Colour);

/** Detail finer than a window pixel, on a 0 to 255 scale, of a face drawn at factor physical
    pixels per window pixel: the mean absolute luma difference between each pixel at the
    top-left of a factor x factor block and its right and lower neighbours in that block.
    A face enlarged pixel by pixel from 100 % has none: this is exactly 0 for it. */
double detailWithinWindowPixels (const juce::Image&, int factor);

/** Mean absolute luma difference of two images of one size. */
double meanLumaDifference (const juce::Image&, const juce::Image&);

/** Each pixel repeated factor x factor times: what a host does with a bitmap face it magnifies. */
juce::Image enlargedPixelByPixel (const juce::Image&, int factor);
} // namespace ImageMeasures
