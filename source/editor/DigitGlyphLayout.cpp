/*
 * Computes where each glyph sits in the read-outs' image strip and where it goes on the face.
 */
#include "DigitGlyphLayout.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Each row is stripHeight / 12 pixels. With a 120-pixel strip, '3' is row 3 at y 30, '-' is row 10
// narrowed to x 2 to 12, and '.' is row 11 at x 3 to 9.
juce::Rectangle<int> DigitGlyphLayout::glyphArea (char c, int stripWidth, int stripHeight) noexcept
{
    const int rowHeight = stripHeight / 12;

    if (c >= '0' && c <= '9')
        return { 0, rowHeight * (c - '0'), stripWidth, rowHeight };

    if (c == '-')
        return { 2, rowHeight * 10, 10, rowHeight };

    if (c == '.')
        return { 3, rowHeight * 11, 6, rowHeight };

    return {};
}

int DigitGlyphLayout::layOut (double value, int x, int width, bool showSign, int glyphWidth, Glyphs& glyphs) noexcept
{
    if (value <= -99.9)
        return 0;

    // Fixed-width formatting: whatever does not fit the read-out's width is cut off.
    char text[maximumGlyphs] = {};
    // Example: -6.0 with width 4 and showSign. The text is "6.0" and the first digit is offset by
    // one glyphWidth. The '-' goes at x, and the digits shift 9 pixels further right.
    std::snprintf (text, (size_t) juce::jlimit (1, maximumGlyphs - 1, width), "%.1f", std::abs (value));
    const int length = (int) std::strlen (text);

    int count = 0;
    int position = x + glyphWidth * (width - length);

    if (showSign)
    {
        if (value < 0.0)
            glyphs[(size_t) count++] = { '-', x };

        position += 9;
    }

    for (int i = 0; i < length; ++i)
    {
        glyphs[(size_t) count++] = { text[i], position };
        position += text[i] == '.' ? 6 : glyphWidth;
    }

    return count;
}
