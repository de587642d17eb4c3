#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The editor's bitmap artwork, embedded at 1x, 2x and 3x. Callers place and crop it in
    window pixels (the 1x image's pixels); drawing picks the set whose resolution matches
    the physical pixels the graphics context draws to, so on a 200 % or 300 % screen one
    artwork pixel lands on one screen pixel, and at 100 % the 1x image is drawn exactly as
    it always was. Scales in between take the next larger set, scaled down smoothly.
*/
class ScaledArtwork
{
public:
    enum class Asset
    {
        backgroundOn,
        backgroundOff,
        meterLeds,
        digitGlyphs,
        levelThumb,
        senseKnob,
        amountKnob,
        sideChainKnob
    };

    /** The resolution (1, 2 or 3) of the embedded set that serves a physical scale. */
    static int resolutionFor (float physicalScale);

    /** The asset at one embedded resolution (1, 2 or 3); invalid if it cannot be decoded. */
    static juce::Image get (Asset, int resolution);

    /** The asset's size in window pixels; empty if it cannot be decoded. */
    static juce::Rectangle<int> bounds (Asset);

    /** Draws the source area of an asset (window pixels, as on the 1x image) into the
        destination area (window pixels), from the set that suits the context. */
    static void draw (juce::Graphics&, Asset, juce::Rectangle<int> destination, juce::Rectangle<int> source);

    /** Draws a whole asset placed by a transform of its window-pixel coordinates. */
    static void drawTransformed (juce::Graphics&, Asset, const juce::AffineTransform&);

private:
    ScaledArtwork() = delete;
};
