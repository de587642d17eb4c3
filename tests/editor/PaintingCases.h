#pragma once

#include "EditorTestSupport.h"
#include "editor/KalvorenAudioProcessorEditor.h"
#include "processor/KalvorenAudioProcessor.h"
#include "support/ParameterValues.h"

#include <algorithm>
#include <memory>
#include <vector>

/** The painting cases and fixture shared by the tests of the face at every scale. */
namespace PaintingCases
{
using EditorTestSupport::ExpectedFace;
using EditorTestSupport::Glyph;

inline const juce::Rectangle<int> knobBounds[] = { { 32, 426, 45, 45 }, { 108, 426, 45, 45 }, { 184, 426, 45, 45 } };
inline const juce::Rectangle<int> meterColumns[] = { { 50, 119, 26, 222 }, { 108, 119, 26, 222 } };

/** Lit meter height in window pixels for each segment count 0 to 11. */
inline const int litHeights[] = { 20, 20, 40, 60, 80, 100, 121, 141, 161, 181, 201, 222 };

/** A Level value and the top edge of the fader cap, relative to the slider, that it gives. */
struct FaderCase
{
    float value;
    int top;
};

inline const FaderCase faderCases[] = { { 1.0f, -2 }, { 0.5f, 94 }, { 0.0f, 190 } };

/** A knob: its parameter index, the window point its cap turns about, and the cap image
    with the bounds it is drawn in and the pivot within them. */
struct Knob
{
    int index;
    juce::Point<float> pivot;
    const char* asset;
    juce::Rectangle<int> bounds;
    juce::Point<float> capPivot;
};

inline const Knob knobs[] = { { 2, { 54.5f, 448.81f }, "senseKnob", knobBounds[0], { 22.5f, 22.81f } },
                              { 3, { 130.5f, 448.81f }, "amountKnob", knobBounds[1], { 22.5f, 22.81f } },
                              { 4, { 206.3f, 448.81f }, "sideChainKnob", knobBounds[2], { 22.3f, 22.81f } } };

/** Differences anywhere in a window drawn at a resolution except the knobs, whose rotated
    caps are checked on their own. */
inline int countDifferencesOutsideKnobs (const juce::Image& actual, const juce::Image& expected, int resolution = 1)
{
    return EditorTestSupport::countDifferences (actual,
                                                expected,
                                                actual.getBounds(),
                                                [resolution] (int x, int y)
                                                {
                                                    return std::any_of (std::begin (knobBounds),
                                                                        std::end (knobBounds),
                                                                        [x, y, resolution] (auto& knob)
                                                                        { return (knob * resolution).contains (x, y); });
                                                });
}

struct ReadOutCase
{
    float level, sense, amount, sideChain;
    int levelCapTop;
    std::vector<Glyph> glyphs;

    /** The face these values show, composed at a resolution of 1, 2 or 3. */
    juce::Image face (int resolution = 1) const
    {
        ExpectedFace expected (true, resolution);
        expected.glyphs (glyphs).meter (50, 20).meter (108, 20).levelCapTop (levelCapTop);
        return expected.get();
    }

    void applyTo (KalvorenAudioProcessor& processor) const
    {
        ParameterValues { 1.0f, level, sense, amount, sideChain }.applyTo (processor);
    }
};

inline const ReadOutCase readOutCases[] = {
    { 1.0f,
      0.0f,
      1.0f,
      0.0f,
      -2,
      { // Level "0.0" with no minus for the negative zero
        { '0', 201, 335 },
        { '.', 213, 335 },
        { '0', 219, 335 },
        // Sense "-60."
        { '-', 28, 501 },
        { '6', 49, 501 },
        { '0', 61, 501 },
        { '.', 73, 501 },
        // Amount "100."
        { '1', 113, 501 },
        { '0', 125, 501 },
        { '0', 137, 501 },
        { '.', 149, 501 },
        // Side Chain "0.0"
        { '0', 201, 501 },
        { '.', 213, 501 },
        { '0', 219, 501 } } },
    { 0.5f,
      0.5f,
      0.5f,
      0.05f,
      94,
      { { '-', 180, 335 },
        { '6', 201, 335 },
        { '.', 213, 335 },
        { '0', 219, 335 },
        { '-', 28, 501 },
        { '4', 49, 501 },
        { '5', 61, 501 },
        { '.', 73, 501 },
        { '5', 113, 501 },
        { '0', 125, 501 },
        { '.', 137, 501 },
        { '0', 143, 501 },
        { '5', 201, 501 },
        { '.', 213, 501 },
        { '0', 219, 501 } } },
    { 0.0f,
      1.0f,
      0.05f,
      1.0f,
      190,
      { // Level "-12." loses its last digit to the four-character width
        { '-', 180, 335 },
        { '1', 201, 335 },
        { '2', 213, 335 },
        { '.', 225, 335 },
        { '-', 28, 501 },
        { '3', 49, 501 },
        { '0', 61, 501 },
        { '.', 73, 501 },
        { '5', 125, 501 },
        { '.', 137, 501 },
        { '0', 143, 501 },
        { '1', 189, 501 },
        { '0', 201, 501 },
        { '0', 213, 501 },
        { '.', 225, 501 } } },
};

inline juce::String describe (const ReadOutCase& c)
{
    return juce::String ("level ") + juce::String (c.level) + " sense " + juce::String (c.sense) + " amount " + juce::String (c.amount)
           + " side chain " + juce::String (c.sideChain);
}

/** A processor with an editor of its own. */
class PaintedEditor
{
protected:
    /** One timer tick, then the window painted at a scale of physical pixels per window pixel. */
    juce::Image tickAndRender (float scale = 1.0f)
    {
        editor->timerCallback();
        return EditorTestSupport::render (*editor, scale);
    }

    /** A fresh editor, so each meter reaches its count from 0 by a single rise, painted after one tick. */
    juce::Image freshEditorShowingMeters (int left, int right, float scale = 1.0f)
    {
        editor = std::make_unique<KalvorenAudioProcessorEditor> (processor);
        processor.meterLeft = left;
        processor.meterRight = right;
        return tickAndRender (scale);
    }

    KalvorenAudioProcessor processor;
    std::unique_ptr<KalvorenAudioProcessorEditor> editor = std::make_unique<KalvorenAudioProcessorEditor> (processor);
};
} // namespace PaintingCases
