#pragma once

#include <vector>

/**
    Samples between FFmpeg's sample formats (8- to 64-bit, integer or float, packed or
    planar) and the planar float the tool works in. FFmpeg's decoders and encoders each take
    only some of them; converting here spares a resampler that would only ever convert.
*/
class MediaSamples
{
public:
    MediaSamples (int channels, int capacity);

    /** Converts `length` samples from `offset` of FFmpeg's data in `sampleFormat` (an AVSampleFormat). */
    void takeFrom (const unsigned char* const* data, int sampleFormat, int offset, int length);

    const float* const* getChannels() const noexcept { return pointers.data(); }

    /** Writes `length` samples of planar float into FFmpeg's data at `offset`; integers are rounded and clipped. */
    static void putInto (unsigned char* const* data, int sampleFormat, int channels, int offset, const float* const* source, int length);

private:
    std::vector<std::vector<float>> planes;
    std::vector<const float*> pointers;
};
