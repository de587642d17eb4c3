/*
 * Maps the host's stem-format codes to the framework's channel sets, and back, through one fixed
 * table that is searched from the start in both directions. The first matching entry wins, so the
 * table order settles any tie. A miss gives a disabled set or kvAaxStemNone. hostSupports trusts
 * the host's own description first and uses an index limit only when the host has no answer.
 */
#include "AaxStemFormats.h"

namespace AaxStemFormats
{
const std::vector<Entry>& all()
{
    using Set = juce::AudioChannelSet;

    // A function-local static, built on the first call, so the reference returned by all() stays
    // valid for the rest of the program.
    static const std::vector<Entry> formats {
        { kvAaxStemMono, Set::mono() },
        { kvAaxStemStereo, Set::stereo() },
        { KALVOREN_AAX_STEM_FORMAT (2, 3), Set::createLCR() },
        { KALVOREN_AAX_STEM_FORMAT (3, 4), Set::createLCRS() },
        { KALVOREN_AAX_STEM_FORMAT (4, 4), Set::quadraphonic() },
        { KALVOREN_AAX_STEM_FORMAT (5, 5), Set::create5point0() },
        { KALVOREN_AAX_STEM_FORMAT (6, 6), Set::create5point1() },
        { KALVOREN_AAX_STEM_FORMAT (7, 6), Set::create6point0() },
        { KALVOREN_AAX_STEM_FORMAT (8, 7), Set::create6point1() },
        { KALVOREN_AAX_STEM_FORMAT (9, 7), Set::create7point0SDDS() },
        { KALVOREN_AAX_STEM_FORMAT (10, 8), Set::create7point1SDDS() },
        { KALVOREN_AAX_STEM_FORMAT (11, 7), Set::create7point0() },
        { KALVOREN_AAX_STEM_FORMAT (12, 8), Set::create7point1() },
        { KALVOREN_AAX_STEM_FORMAT (13, 9), Set::create7point0point2() },
        { KALVOREN_AAX_STEM_FORMAT (14, 10), Set::create7point1point2() },
    };

    return formats;
}

juce::AudioChannelSet channelSetFor (int32_t stemFormat)
{
    // A linear scan over fifteen entries, in table order.
    for (const auto& entry : all())
        if (entry.stemFormat == stemFormat)
            return entry.channels;

    return juce::AudioChannelSet::disabled();
}

int32_t stemFormatFor (const juce::AudioChannelSet& channels)
{
    for (const auto& entry : all())
        if (entry.channels == channels)
            return entry.stemFormat;

    return kvAaxStemNone;
}

bool hostSupports (int32_t stemFormat, const KvAaxStemFormatSupport* support)
{
    bool supported = false;

    // describes() returning false means the host has no answer for this format, and only then is
    // the index rule used. If the host answers no, the format is refused even when its index is
    // low.
    if (support != nullptr && support->describes (stemFormat, &supported))
        return supported;

    // Fallback when the host has no answer. KALVOREN_AAX_STEM_FORMAT (12, 8) passes this test.
    // KALVOREN_AAX_STEM_FORMAT (13, 9) fails it, unless the host has said it supports that format.
    return KALVOREN_AAX_STEM_FORMAT_INDEX (stemFormat) <= 12;
}
} // namespace AaxStemFormats
