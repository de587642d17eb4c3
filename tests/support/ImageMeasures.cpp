/*
 * Computes luma-based measures that tests use to compare rendered faces. Each measure is built on
 * the one luma function. A nearest-neighbour enlargement gives the reference that those measures
 * should score as having no fine detail.
 */
#include "ImageMeasures.h"

#include <cmath>

namespace ImageMeasures
{
// The weights sum to 1, so white gives 255 and black gives 0; alpha is ignored.
float luma (juce::Colour c) { return 0.299f * (float) c.getRed() + 0.587f * (float) c.getGreen() + 0.114f * (float) c.getBlue(); }

double detailWithinWindowPixels (const juce::Image& image, int factor)
{
    double sum = 0.0;
    long pairs = 0;

    // Samples only the top-left pixel of each factor x factor block. The + 1 bounds keep both of
    // its neighbours inside the image; with factor 1, every pixel is compared.
    for (int y = 0; y + 1 < image.getHeight(); y += factor)
        for (int x = 0; x + 1 < image.getWidth(); x += factor)
        {
            const auto corner = luma (image.getPixelAt (x, y));
            sum += std::abs (corner - luma (image.getPixelAt (x + 1, y))) + std::abs (corner - luma (image.getPixelAt (x, y + 1)));
            pairs += 2;
        }

    return pairs > 0 ? sum / (double) pairs : 0.0;
}

double meanLumaDifference (const juce::Image& a, const juce::Image& b)
{
    double sum = 0.0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            sum += std::abs (luma (a.getPixelAt (x, y)) - luma (b.getPixelAt (x, y)));

    return sum / (double) (a.getWidth() * a.getHeight());
}

juce::Image enlargedPixelByPixel (const juce::Image& image, int factor)
{
    juce::Image enlarged (juce::Image::ARGB, image.getWidth() * factor, image.getHeight() * factor, false);

    for (int y = 0; y < enlarged.getHeight(); ++y)
        for (int x = 0; x < enlarged.getWidth(); ++x)
            enlarged.setPixelAt (x, y, image.getPixelAt (x / factor, y / factor));

    return enlarged;
}
} // namespace ImageMeasures
