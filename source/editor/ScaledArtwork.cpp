/*
 * Draws the editor's artwork from images embedded at three resolutions, choosing per call the set
 * that suits the physical pixel scale of the graphics context. resolutionFor picks the set, get
 * decodes it through JUCE's ImageCache, and draw and drawTransformed turn window-pixel coordinates
 * into that set's pixels. When the scale matches a set exactly the image is drawn pixel for pixel;
 * otherwise it is resampled at high quality. The table below must list the assets in the order of
 * the Asset enumeration.
 */
#include "ScaledArtwork.h"

#include "KalvorenAssets.h"

#include <array>
#include <cmath>

namespace
{
// Points at one embedded image's bytes and their size.
struct EmbeddedImage
{
    const char* data;
    int size;
};

using ImageSet = std::array<EmbeddedImage, 3>;

// Indexed by Asset, then by resolution - 1.
const std::array<ImageSet, 8> embedded { {
    { { { BinaryData::backgroundOn_png, BinaryData::backgroundOn_pngSize },
        { BinaryData::backgroundOn_2x_png, BinaryData::backgroundOn_2x_pngSize },
        { BinaryData::backgroundOn_3x_png, BinaryData::backgroundOn_3x_pngSize } } },
    { { { BinaryData::backgroundOff_png, BinaryData::backgroundOff_pngSize },
        { BinaryData::backgroundOff_2x_png, BinaryData::backgroundOff_2x_pngSize },
        { BinaryData::backgroundOff_3x_png, BinaryData::backgroundOff_3x_pngSize } } },
    { { { BinaryData::meterLeds_png, BinaryData::meterLeds_pngSize },
        { BinaryData::meterLeds_2x_png, BinaryData::meterLeds_2x_pngSize },
        { BinaryData::meterLeds_3x_png, BinaryData::meterLeds_3x_pngSize } } },
    { { { BinaryData::digitGlyphs_png, BinaryData::digitGlyphs_pngSize },
        { BinaryData::digitGlyphs_2x_png, BinaryData::digitGlyphs_2x_pngSize },
        { BinaryData::digitGlyphs_3x_png, BinaryData::digitGlyphs_3x_pngSize } } },
    { { { BinaryData::levelThumb_png, BinaryData::levelThumb_pngSize },
        { BinaryData::levelThumb_2x_png, BinaryData::levelThumb_2x_pngSize },
        { BinaryData::levelThumb_3x_png, BinaryData::levelThumb_3x_pngSize } } },
    { { { BinaryData::senseKnob_png, BinaryData::senseKnob_pngSize },
        { BinaryData::senseKnob_2x_png, BinaryData::senseKnob_2x_pngSize },
        { BinaryData::senseKnob_3x_png, BinaryData::senseKnob_3x_pngSize } } },
    { { { BinaryData::amountKnob_png, BinaryData::amountKnob_pngSize },
        { BinaryData::amountKnob_2x_png, BinaryData::amountKnob_2x_pngSize },
        { BinaryData::amountKnob_3x_png, BinaryData::amountKnob_3x_pngSize } } },
    { { { BinaryData::sideChainKnob_png, BinaryData::sideChainKnob_pngSize },
        { BinaryData::sideChainKnob_2x_png, BinaryData::sideChainKnob_2x_pngSize },
        { BinaryData::sideChainKnob_3x_png, BinaryData::sideChainKnob_3x_pngSize } } },
} };

// The highest resolution set embedded; larger scales are drawn from it, scaled up.
constexpr int largestResolution = 3;

// Scales computed in floating point land a hair off the whole numbers they stand for.
constexpr float scaleTolerance = 1.0e-3f;

// The ratio of physical pixels to window pixels for the context, for example 2 on a 200 % screen.
float physicalScaleOf (const juce::Graphics& g) { return g.getInternalContext().getPhysicalPixelScaleFactor(); }

/** Whether a set is drawn at its own resolution, one artwork pixel to one physical pixel;
    at any other scale it is resampled, and then smoothly. */
bool isExact (float physicalScale, int resolution) { return std::abs (physicalScale - (float) resolution) <= scaleTolerance; }
} // namespace

int ScaledArtwork::resolutionFor (float physicalScale)
{
    // Returns the smallest set at least as large as the scale: 1.0 gives 1, 1.25 gives 2, 2.0005
    // stays at 2 within tolerance, and 2.5 or 4.0 give 3. Scales below 1 get 1.
    for (int resolution = 1; resolution < largestResolution; ++resolution)
        if (physicalScale <= (float) resolution + scaleTolerance)
            return resolution;

    return largestResolution;
}

juce::Image ScaledArtwork::get (Asset asset, int resolution)
{
    // Only a debug build checks the range; a resolution outside 1 to 3 indexes past the table.
    jassert (resolution >= 1 && resolution <= largestResolution);
    const auto& image = embedded[(size_t) asset][(size_t) (resolution - 1)];
    // ImageCache keeps decoded images keyed by their data, so repeated draws do not decode again.
    return juce::ImageCache::getFromMemory (image.data, image.size);
}

// Measured on the 1x image, whose pixels are window pixels.
juce::Rectangle<int> ScaledArtwork::bounds (Asset asset) { return get (asset, 1).getBounds(); }

void ScaledArtwork::draw (juce::Graphics& g, Asset asset, juce::Rectangle<int> destination, juce::Rectangle<int> source)
{
    const auto scale = physicalScaleOf (g);
    const auto resolution = resolutionFor (scale);
    const auto image = get (asset, resolution);
    // Moves the source area into the chosen set's pixels: at resolution 2, a source of (10, 20,
    // 30, 40) becomes (20, 40, 60, 80).
    const auto from = source * resolution;

    if (isExact (scale, resolution))
    {
        g.drawImage (image,
                     destination.getX(),
                     destination.getY(),
                     destination.getWidth(),
                     destination.getHeight(),
                     from.getX(),
                     from.getY(),
                     from.getWidth(),
                     from.getHeight());
        return;
    }

    // Resampled, a drawn image fades out along its outer edge and lets what lies beneath
    // show through there. Filling the destination with the image instead covers every
    // pixel inside it completely, so the face meets the window's edges without a seam.
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The transform maps the cropped image onto the destination: a destination 30 wide filled from
    // a crop 60 wide scales by 0.5, then moves to the destination's corner.
    g.setFillType (juce::FillType (image.getClippedImage (from),
                                   juce::AffineTransform::scale ((float) destination.getWidth() / (float) from.getWidth(),
                                                                 (float) destination.getHeight() / (float) from.getHeight())
                                       .translated (destination.getPosition().toFloat())));
    g.fillRect (destination);
}

void ScaledArtwork::drawTransformed (juce::Graphics& g, Asset asset, const juce::AffineTransform& placement)
{
    const auto scale = physicalScaleOf (g);
    const auto resolution = resolutionFor (scale);
    const auto image = get (asset, resolution);

    // The saved state restores the caller's resampling quality on return.
    juce::Graphics::ScopedSaveState state (g);

    if (! isExact (scale, resolution))
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // Scaling by 1 / resolution first brings the larger image back to window pixels, so the
    // caller's placement works the same for every set; false draws the image's own colours instead
    // of filling its alpha with the current brush.
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / (float) resolution).followedBy (placement), false);
}
