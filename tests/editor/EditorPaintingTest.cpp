/*
 * Checks the editor's painted face at 100 % pixel by pixel against an ExpectedFace built from the
 * artwork. Each test sets the processor's parameters and meter targets, renders the editor, and
 * compares the whole face or one area. Whole-face comparisons skip the knob areas, which are
 * checked on their own. Most renders go through tickAndRender; the construction-state test renders
 * without a tick, and the meter-fall test ticks once, then renders repeatedly.
 */
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "PaintingCases.h"
#include "editor/KalvorenAudioProcessorEditor.h"
#include "processor/KalvorenAudioProcessor.h"
#include "support/ParameterValues.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace EditorTestSupport;
using namespace PaintingCases;

namespace
{
// All members (processor, editor, render and comparison helpers) come from PaintedEditor.
class EditorPainting : public testing::Test, protected PaintedEditor
{
};
} // namespace

TEST_F (EditorPainting, ReadOutsShowTheParametersInDisplayUnitsAtTheirGlyphPositions)
{
    // Each read-out case carries its parameter values and the face they should produce.
    for (const auto& c : readOutCases)
    {
        SCOPED_TRACE (describe (c));
        c.applyTo (processor);
        EXPECT_EQ (countDifferencesOutsideKnobs (tickAndRender(), c.face()), 0);
    }
}

// Editors of two instances share the update checker and the default look-and-feel; each must
// still show its own processor, and closing one must leave the other working.
TEST_F (EditorPainting, TwoInstancesEditorsOpenAtOnceEachShowTheirOwnProcessor)
{
    const auto& mine = readOutCases[0];
    const auto& theirs = readOutCases[2];
    // A second, independent processor and editor, built beside the fixture's pair.
    KalvorenAudioProcessor otherProcessor;
    auto other = std::make_unique<KalvorenAudioProcessorEditor> (otherProcessor);

    // Both go on the desktop so two editor windows exist at once.
    for (auto* window : { editor.get(), other.get() })
    {
        window->addToDesktop (0);
        window->setVisible (true);
    }

    mine.applyTo (processor);
    theirs.applyTo (otherProcessor);
    // tickAndRender works on the fixture's editor only, so the other editor is ticked by hand
    // before it is rendered.
    other->timerCallback();
    EXPECT_EQ (countDifferencesOutsideKnobs (tickAndRender(), mine.face()), 0);
    EXPECT_EQ (countDifferencesOutsideKnobs (render (*other), theirs.face()), 0);

    // Destroying the other editor and pumping messages lets anything it posted run before the
    // first editor is checked again.
    other.reset();
    pumpMessages (60);
    theirs.applyTo (processor);
    EXPECT_EQ (countDifferencesOutsideKnobs (tickAndRender(), theirs.face()), 0);

    // Opened again beside the first, the other instance's window shows its values once more.
    other = std::make_unique<KalvorenAudioProcessorEditor> (otherProcessor);
    mine.applyTo (otherProcessor);
    other->timerCallback();
    EXPECT_EQ (countDifferencesOutsideKnobs (render (*other), mine.face()), 0);
    // Reopening the other editor must leave the first one showing case 2's values unchanged.
    EXPECT_EQ (countDifferencesOutsideKnobs (tickAndRender(), theirs.face()), 0);
}

TEST_F (EditorPainting, BeforeTheFirstTimerTickTheConstructionStateIsShown)
{
    // Enable is on and the rest are at 0.5, but with no tick the face must not show these values
    // yet.
    ParameterValues { 1.0f, 0.5f, 0.5f, 0.5f, 0.5f }.applyTo (processor);

    // Sliders at 0 put the cap at the bottom; every read-out shows 0.0 (Level and Sense without minus).
    ExpectedFace expected (true);
    // The Level read-out sits at row 335; the three knob read-outs share row 501 at x 49, 125 and
    // 201.
    expected
        .glyphs ({ { '0', 201, 335 },
                   { '.', 213, 335 },
                   { '0', 219, 335 },
                   { '0', 49, 501 },
                   { '.', 61, 501 },
                   { '0', 67, 501 },
                   { '0', 125, 501 },
                   { '.', 137, 501 },
                   { '0', 143, 501 },
                   { '0', 201, 501 },
                   { '.', 213, 501 },
                   { '0', 219, 501 } })
        .meter (50, 20)
        .meter (108, 20)
        .levelCapTop (190);

    EXPECT_EQ (countDifferencesOutsideKnobs (render (*editor), expected.get()), 0);
}

TEST_F (EditorPainting, SwitchedOffShowsTheDarkFaceWithoutMetersOrReadOutsAndKeepsTheControls)
{
    // The meter targets are set before the face is switched off, so the switch-on check below
    // shows where they start.
    processor.meterLeft = 11;
    processor.meterRight = 6;

    // Level 1 and 0 put the fader cap at its two extremes: top -2 and top 190.
    for (float level : { 1.0f, 0.0f })
    {
        ParameterValues { 0.0f, level, 0.3f, 0.7f, 0.9f }.applyTo (processor);
        const auto off = tickAndRender();

        ExpectedFace expected (false);
        expected.levelCapTop (level == 1.0f ? -2 : 190);
        EXPECT_EQ (countDifferencesOutsideKnobs (off, expected.get()), 0);

        // The knob caps are still drawn over the dark face.
        for (auto& knob : knobBounds)
            EXPECT_GT (countDifferences (off, expected.get(), knob), 100);
    }

    // Switched on again, the meters resume from where they stood (0, as nothing was painted while off).
    ParameterValues { 1.0f, 1.0f, 0.0f, 0.0f, 0.0f }.applyTo (processor);
    ExpectedFace expected (true);
    // 222 and 121 are the lit heights for 11 and 6 segments, reached in a single paint.
    expected.meter (50, 222).meter (108, 121).levelCapTop (-2);
    const auto on = tickAndRender();

    // Only the meter columns are compared; the rest of the face is not what this step checks.
    for (auto& column : meterColumns)
        EXPECT_EQ (countDifferences (on, expected.get(), column), 0);
}

TEST_F (EditorPainting, TheFaderCapTopEdgeFollowsTheLevelValue)
{
    // Each fader case pairs a Level value with the cap's top, measured from the fader area's top
    // at y 87. Enable is off, so neither meter nor read-out is drawn.
    for (const auto& c : faderCases)
    {
        SCOPED_TRACE (c.value);
        ParameterValues { 0.0f, c.value, 0.0f, 0.0f, 0.0f }.applyTo (processor);
        const auto face = tickAndRender();

        ExpectedFace expected (false);
        expected.levelCapTop (c.top);
        EXPECT_EQ (countDifferences (face, expected.get(), { 190, 87, 32, 268 }), 0);

        // The cap's white centre line (image rows 26 and 27) is where the scale is read.
        const auto centreLine = face.getPixelAt (206, 87 + c.top + 26);
        // High brightness with low saturation means near white.
        EXPECT_GT (centreLine.getBrightness(), 0.9f);
        EXPECT_LT (centreLine.getSaturation(), 0.1f);
    }
}

TEST_F (EditorPainting, MeterLightsTheDocumentedHeightForEverySegmentCount)
{
    // The left meter gets n segments and the right 11 - n, so one loop covers 0 to 11 on both
    // meters. Each count uses a freshly made editor.
    for (int segments = 0; segments <= 11; ++segments)
    {
        SCOPED_TRACE (segments);
        const auto face = freshEditorShowingMeters (segments, 11 - segments);

        ExpectedFace expected (true);
        expected.meter (50, litHeights[segments]).meter (108, litHeights[11 - segments]);

        EXPECT_EQ (countDifferences (face, expected.get(), meterColumns[0]), 0);
        EXPECT_EQ (countDifferences (face, expected.get(), meterColumns[1]), 0);
    }
}

TEST_F (EditorPainting, MeterRisesAtOnceAndFallsAboutOneSegmentPerPaint)
{
    struct Step
    {
        int target;
        int litHeight;
    };

    // Target 8 lights 161 at once and holds there. Target 0 then steps down paint by paint to 20,
    // the height shown with no segment lit.
    const Step steps[] = { { 8, 161 }, { 8, 161 }, { 8, 161 }, // rise, then held
                           { 0, 121 }, { 0, 100 }, { 0, 100 }, { 0, 80 }, { 0, 60 }, { 0, 40 }, { 0, 20 }, { 0, 20 } };

    // Only one tick is made; the loop just renders, so each step in the table is one paint.
    editor->timerCallback();

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE ("paint " + std::to_string (i));
        processor.meterLeft = steps[i].target;
        processor.meterRight = 0;

        ExpectedFace expected (true);
        expected.meter (50, steps[i].litHeight);
        EXPECT_EQ (countDifferences (render (*editor), expected.get(), meterColumns[0]), 0);
    }
}

TEST_F (EditorPainting, KnobCapsTurnAboutTheirPivotsWithThePointerWhereTheValueSays)
{
    for (const auto& knob : knobs)
    {
        for (float value : { 0.0f, 0.5f, 1.0f })
        {
            SCOPED_TRACE (juce::String ("parameter ") + juce::String (knob.index) + " value " + juce::String (value));
            processor.getParameters()[knob.index]->setValueNotifyingHost (value);
            const auto face = tickAndRender();

            // The cap's dark notch runs from the disc's edge toward its centre: 6 px out along
            // the pointer lies in the notch, 6 px out the other way and across lies the coloured disc.
            const float angle = juce::degreesToRadians (value * 300.0f - 150.0f);
            const juce::Point<float> direction (std::sin (angle), -std::cos (angle));
            const juce::Point<float> perpendicular (direction.y, -direction.x);

            const auto brightnessAt = [&face] (juce::Point<float> p)
            { return face.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y)).getPerceivedBrightness(); };

            const auto onPointer = knob.pivot + direction * 6.0f;
            float darkest = 1.0f;

            // Taking the darkest pixel of a 3 x 3 block allows for the notch landing one pixel off
            // the rounded point.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    darkest = std::min (darkest, brightnessAt (onPointer + juce::Point<float> ((float) dx, (float) dy)));

            EXPECT_LT (darkest, 0.2f) << "notch near " << onPointer.toString();

            // The points opposite the pointer and to either side must fall on the bright disc.
            for (auto p : { knob.pivot - direction * 6.0f, knob.pivot + perpendicular * 6.0f, knob.pivot - perpendicular * 6.0f })
                EXPECT_GT (brightnessAt (p), 0.4f) << "disc at " << p.toString();
        }
    }
}

TEST_F (EditorPainting, UpdateBadgeAppearsOnlyWhileAnUpdateIsAvailableAndTheWindowShows)
{
    editor->getUpdateAvailable() = true;

    // Not on screen: the timer leaves the badge as it was.
    EXPECT_EQ (countDifferences (tickAndRender(), ExpectedFace (true).get(), { 230, 6, 24, 24 }), 0);

    editor->addToDesktop (0);
    editor->setVisible (true);
    const auto face = tickAndRender();

    // Exact red and white at points inside the disc. (231, 7) lies in the badge area but outside
    // the disc, so it matches the plain face.
    const juce::Colour red (0xffff0000), white (0xffffffff);
    EXPECT_EQ (face.getPixelAt (236, 18), red);
    EXPECT_EQ (face.getPixelAt (242, 21), red); // between the bar and the dot
    EXPECT_EQ (face.getPixelAt (241, 10), white);
    EXPECT_EQ (face.getPixelAt (243, 19), white);
    EXPECT_EQ (face.getPixelAt (242, 25), white);
    EXPECT_EQ (face.getPixelAt (231, 7), ExpectedFace (true).get().getPixelAt (231, 7)); // outside the disc

    // The badge looks the same hovered and pressed.
    auto* badge = dynamic_cast<juce::ImageButton*> (editor->getChildComponent (editor->getNumChildComponents() - 1));
    ASSERT_NE (badge, nullptr);

    for (auto state : { juce::Button::buttonOver, juce::Button::buttonDown })
    {
        badge->setState (state);
        EXPECT_EQ (countDifferences (render (*editor), face, { 230, 6, 24, 24 }), 0);
    }

    // With the flag cleared, one tick must remove the badge even though the window is on screen.
    editor->getUpdateAvailable() = false;
    EXPECT_EQ (countDifferences (tickAndRender(), ExpectedFace (true).get(), { 230, 6, 24, 24 }), 0);
}
