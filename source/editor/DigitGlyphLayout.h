#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/**
    The geometry of the numeric read-outs, which are cut from an image strip of twelve
    equal rows: the digits 0 to 9, the minus sign and the decimal point.
*/
class DigitGlyphLayout
{
public:
    /** The most characters a read-out can show. */
    static constexpr int maximumGlyphs = 8;

    struct PlacedGlyph
    {
        char c;
        int x;
    };

    using Glyphs = std::array<PlacedGlyph, maximumGlyphs>;

    /** The part of the strip that holds a character's glyph, which is drawn at the same size;
        empty for a character without one. */
    static juce::Rectangle<int> glyphArea (char c, int stripWidth, int stripHeight) noexcept;

    /** Lays out a value with one decimal, right-aligned in a read-out `width` characters wide
        at x, whatever does not fit cut off; with showSign a minus sign goes at x for a
        negative value and the digits move right to make room. Values of -99.9 and below
        show nothing. Returns how many glyphs were placed in `glyphs`. */
    static int layOut (double value, int x, int width, bool showSign, int glyphWidth, Glyphs& glyphs) noexcept;
};
