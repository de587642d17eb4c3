#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "PaintingCases.h"
#include "editor/KalvorenAudioProcessorEditor.h"
#include "editor/ZoomPreference.h"
#include "processor/KalvorenAudioProcessor.h"
#include "support/ImageMeasures.h"
#include "support/ParameterValues.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

using namespace EditorTestSupport;
using namespace PaintingCases;
using namespace ImageMeasures;

namespace
{
/** The editor drawn at 200 % or 300 %: the parameter is the number of physical pixels per window pixel. */
class MagnifiedEditor : public testing::TestWithParam<int>, protected PaintedEditor
{
protected:
    int resolution() const { return GetParam(); }

    juce::Image tickAndRender() { return PaintedEditor::tickAndRender ((float) resolution()); }
};

/** Largest difference of any colour channel between two pixels. */
int channelDifference (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()),
                       std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()),
                       std::abs (a.getAlpha() - b.getAlpha()) });
}

/** Pixels in an area whose colours differ by more than a tolerance in some channel. */
int countDifferencesBeyond (const juce::Image& actual, const juce::Image& expected, juce::Rectangle<int> area, int tolerance)
{
    int differences = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (channelDifference (actual.getPixelAt (x, y), expected.getPixelAt (x, y)) > tolerance)
                ++differences;

    return differences;
}

/** The longest row or column of adjacent pixels whose colours differ by more than a tolerance. */
int longestRunOfDifferences (const juce::Image& a, const juce::Image& b, int tolerance)
{
    const auto differs = [&] (int x, int y) { return channelDifference (a.getPixelAt (x, y), b.getPixelAt (x, y)) > tolerance; };

    int longest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0, run = 0; x < a.getWidth(); ++x)
            longest = std::max (longest, run = differs (x, y) ? run + 1 : 0);

    for (int x = 0; x < a.getWidth(); ++x)
        for (int y = 0, run = 0; y < a.getHeight(); ++y)
            longest = std::max (longest, run = differs (x, y) ? run + 1 : 0);

    return longest;
}

/** Each factor x factor block averaged into one pixel. */
juce::Image averagedDown (const juce::Image& image, int factor)
{
    juce::Image reduced (juce::Image::ARGB, image.getWidth() / factor, image.getHeight() / factor, false);

    for (int y = 0; y < reduced.getHeight(); ++y)
        for (int x = 0; x < reduced.getWidth(); ++x)
        {
            float r = 0.0f, g = 0.0f, b = 0.0f;

            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx)
                {
                    const auto c = image.getPixelAt (x * factor + dx, y * factor + dy);
                    r += (float) c.getRed();
                    g += (float) c.getGreen();
                    b += (float) c.getBlue();
                }

            const auto n = (float) (factor * factor);
            reduced.setPixelAt (
                x,
                y,
                juce::Colour ((juce::uint8) std::lround (r / n), (juce::uint8) std::lround (g / n), (juce::uint8) std::lround (b / n)));
        }

    return reduced;
}
} // namespace

TEST_P (MagnifiedEditor, ReadOutsMetersAndFaderCapAreTheMagnifiedArtworkAtScaledPositions)
{
    for (const auto& c : readOutCases)
    {
        SCOPED_TRACE (describe (c));
        c.applyTo (processor);
        EXPECT_EQ (countDifferencesOutsideKnobs (tickAndRender(), c.face (resolution()), resolution()), 0);
    }
}

TEST_P (MagnifiedEditor, SwitchedOffShowsTheMagnifiedDarkFaceWithTheFaderCapAtEachPosition)
{
    processor.meterLeft = 11;

    for (const auto& c : faderCases)
    {
        SCOPED_TRACE (c.value);
        ParameterValues { 0.0f, c.value, 0.3f, 0.7f, 0.9f }.applyTo (processor);

        ExpectedFace expected (false, resolution());
        expected.levelCapTop (c.top);
        EXPECT_EQ (countDifferencesOutsideKnobs (tickAndRender(), expected.get(), resolution()), 0);
    }
}

TEST_P (MagnifiedEditor, MeterLightsTheDocumentedHeightForEverySegmentCount)
{
    for (int segments = 0; segments <= 11; ++segments)
    {
        SCOPED_TRACE (segments);
        const auto face = freshEditorShowingMeters (segments, 11 - segments, (float) resolution());

        ExpectedFace expected (true, resolution());
        expected.meter (50, litHeights[segments]).meter (108, litHeights[11 - segments]);

        for (auto& column : meterColumns)
            EXPECT_EQ (countDifferences (face, expected.get(), column * resolution()), 0);
    }
}

TEST_P (MagnifiedEditor, KnobCapsAreTheMagnifiedArtworkTurnedAboutTheScaledPivots)
{
    for (const auto& knob : knobs)
    {
        for (float value : { 0.0f, 0.5f, 1.0f })
        {
            SCOPED_TRACE (juce::String (knob.asset) + " value " + juce::String (value));
            processor.getParameters()[knob.index]->setValueNotifyingHost (value);
            const auto face = tickAndRender();

            ExpectedFace expected (processor.getEnableParameter().get(), resolution());
            expected.knob (knob.asset, knob.bounds, knob.capPivot, value);

            // The same turn reached through another chain of transforms rounds a little differently.
            EXPECT_EQ (countDifferencesBeyond (face, expected.get(), knob.bounds * resolution(), 8), 0);

            // The dark notch lies along the pointer, 6 window pixels out from the pivot.
            const float angle = juce::degreesToRadians (value * 300.0f - 150.0f);
            const auto notch = (knob.pivot + juce::Point<float> (std::sin (angle), -std::cos (angle)) * 6.0f) * (float) resolution();
            EXPECT_LT (face.getPixelAt ((int) notch.x, (int) notch.y).getPerceivedBrightness(), 0.25f) << notch.toString();
        }
    }
}

TEST_P (MagnifiedEditor, UpdateBadgeIsDrawnAtTheScaledPlace)
{
    editor->getUpdateAvailable() = true;
    editor->addToDesktop (0);
    editor->setVisible (true);
    const auto face = tickAndRender();
    const float r = (float) resolution();

    // The centres of the window pixels the 100 % test samples.
    const auto at = [&] (int x, int y) { return face.getPixelAt ((int) ((float) x * r + r / 2.0f), (int) ((float) y * r + r / 2.0f)); };

    const juce::Colour red (0xffff0000), white (0xffffffff);
    EXPECT_EQ (at (236, 18), red);
    EXPECT_EQ (at (242, 21), red);
    EXPECT_EQ (at (241, 10), white);
    EXPECT_EQ (at (243, 19), white);
    EXPECT_EQ (at (242, 25), white);
    EXPECT_EQ (at (231, 7), ExpectedFace (true, resolution()).get().getPixelAt ((int) (231 * r + r / 2), (int) (7 * r + r / 2)));
}

INSTANTIATE_TEST_SUITE_P (At200And300Percent,
                          MagnifiedEditor,
                          testing::Values (2, 3),
                          [] (const auto& testInfo) { return std::to_string (testInfo.param * 100) + "Percent"; });

class EditorScale : public testing::Test, protected PaintedEditor
{
};

TEST_F (EditorScale, At200PercentTheFaceHasTheDetailOfThe2xArtworkNotAnEnlargedBitmap)
{
    ParameterValues { 1.0f, 0.5f, 0.5f, 0.5f, 0.05f }.applyTo (processor);
    processor.meterLeft = 9;
    processor.meterRight = 6;
    const auto at100 = tickAndRender (1.0f);
    const auto at200 = tickAndRender (2.0f);

    const auto enlarged = enlargedPixelByPixel (at100, 2);
    const auto detail = detailWithinWindowPixels (at200, 2);
    const auto fromEnlarged = meanLumaDifference (at200, enlarged);
    const auto fromOwnAverage = meanLumaDifference (averagedDown (at200, 2), at100);

    std::cout << "sharpness at 200 %: detail within window pixels " << detail
              << " (enlarged 100 %: " << detailWithinWindowPixels (enlarged, 2) << "), mean luma difference from the enlarged 100 % face "
              << fromEnlarged << ", 2 x 2 average against 100 % " << fromOwnAverage << std::endl;
    RecordProperty ("detailWithinWindowPixels", juce::String (detail, 3).toStdString());

    ASSERT_EQ (detailWithinWindowPixels (enlarged, 2), 0.0);
    EXPECT_GT (detail, 2.0);
    EXPECT_GT (fromEnlarged, 2.0);

    // Finer, but the same face: averaged back down it is close to the 100 % one.
    EXPECT_LT (fromOwnAverage, fromEnlarged);
}

TEST_F (EditorScale, At150PercentTheFaceIsWhole)
{
    ParameterValues { 1.0f, 0.5f, 0.3f, 0.7f, 0.9f }.applyTo (processor);
    processor.meterLeft = 7;
    processor.meterRight = 3;
    const auto at150 = tickAndRender (1.5f);
    ASSERT_EQ (at150.getWidth(), 390);
    ASSERT_EQ (at150.getHeight(), 825);

    // Nothing of the fill behind the artwork shows anywhere, not even along a bitmap's edge.
    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    const auto fill = lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId);
    lookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, juce::Colours::magenta);
    const auto overMagenta = render (*editor, 1.5f);
    lookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, fill);
    EXPECT_EQ (countDifferences (overMagenta, at150, at150.getBounds()), 0);

    // Scaled down as one picture, the face drawn at 200 % has no edges between bitmaps. Drawn
    // bitmap by bitmap at 150 % it differs only where a sharp detail falls on another pixel,
    // a dot or a point at a time; a seam would be a line along a bitmap's edge: the meter
    // strips, the glyph cells, the fader cap and the knobs are all 24 or more pixels long.
    const auto reference = tickAndRender (2.0f).rescaled (390, 825, juce::Graphics::highResamplingQuality);
    const auto longestRun = longestRunOfDifferences (at150, reference, 40);
    const auto meanDifference = meanLumaDifference (at150, reference);
    std::cout << "150 %: longest line of pixels more than 40 levels from the scaled-down 200 % face: " << longestRun
              << ", mean luma difference " << meanDifference << std::endl;
    EXPECT_LT (longestRun, 6);
    EXPECT_LT (meanDifference, 1.0);
}

TEST_F (EditorScale, TheRememberedZoomMagnifiesNewEditorsAndMultipliesWithTheHostScale)
{
    const auto settings = ZoomPreference::defaultFile();
    ASSERT_FALSE (settings.exists()) << "the tests' settings folder must start empty";

    juce::MemoryBlock stateBefore;
    processor.getStateInformation (stateBefore);

    ASSERT_TRUE (ZoomPreference().save (150));
    auto zoomed = std::make_unique<KalvorenAudioProcessorEditor> (processor);
    EXPECT_EQ (zoomed->getTransform(), juce::AffineTransform::scale (1.5f));

    zoomed->setScaleFactor (2.0f);
    EXPECT_EQ (zoomed->getTransform(), juce::AffineTransform::scale (3.0f));
    EXPECT_EQ (zoomed->getLocalBounds(), juce::Rectangle<int> (0, 0, 260, 550)) << "the face keeps its window pixels";
    EXPECT_EQ (zoomed->getBoundsInParent(), juce::Rectangle<int> (0, 0, 780, 1650));

    // The zoom belongs to the user, not to the project.
    juce::MemoryBlock stateAfter;
    processor.getStateInformation (stateAfter);
    EXPECT_EQ (stateAfter, stateBefore);

    zoomed.reset();
    EXPECT_TRUE (settings.deleteFile());
}
