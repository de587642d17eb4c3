/*
 * Converts samples between FFmpeg's sample formats and planar float. takeFrom() reads any packed
 * or planar layout into the owned planes, and putInto() writes planar float back out. Both copy
 * planar float with memcpy and convert every other format one sample at a time through toFloat()
 * or fromFloat().
 */
#include "MediaSamples.h"

extern "C"
{
#include <libavutil/samplefmt.h>
}

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Integers are scaled into [-1, 1): an S16 of -32768 gives -1.0 and 32767 gives about 0.99997.
// Unknown formats read as silence.
float toFloat (const unsigned char* bytes, AVSampleFormat packedFormat)
{
    switch (packedFormat)
    {
        case AV_SAMPLE_FMT_U8:
            return ((float) *bytes - 128.0f) / 128.0f;
        case AV_SAMPLE_FMT_S16:
        {
            int16_t v;
            std::memcpy (&v, bytes, sizeof v);
            return (float) v / 32768.0f;
        }
        case AV_SAMPLE_FMT_S32:
        {
            int32_t v;
            std::memcpy (&v, bytes, sizeof v);
            return (float) ((double) v / 2147483648.0);
        }
        case AV_SAMPLE_FMT_S64:
        {
            int64_t v;
            std::memcpy (&v, bytes, sizeof v);
            return (float) ((double) v / 9223372036854775808.0);
        }
        case AV_SAMPLE_FMT_FLT:
        {
            float v;
            std::memcpy (&v, bytes, sizeof v);
            return v;
        }
        case AV_SAMPLE_FMT_DBL:
        {
            double v;
            std::memcpy (&v, bytes, sizeof v);
            return (float) v;
        }
        default:
            return 0.0f;
    }
}

// Rounds to the nearest integer, then clips to [-scale, scale - 1]. With the S16 scale of 32768, a
// value of 1.0 becomes 32768 and is clipped to 32767, and -1.5 becomes -49152 and is clipped to
// -32768.
template <typename Integer>
void putInteger (unsigned char* bytes, float value, double scale)
{
    const double scaled = std::nearbyint ((double) value * scale);
    const double limited = scaled >= scale ? scale - 1.0 : scaled < -scale ? -scale : scaled;
    const auto integer = (Integer) limited;
    std::memcpy (bytes, &integer, sizeof integer);
}

void fromFloat (unsigned char* bytes, AVSampleFormat packedFormat, float value)
{
    switch (packedFormat)
    {
        case AV_SAMPLE_FMT_U8:
        {
            // U8 is offset binary: 0.5 scales to 64, which is stored as 192, and 0.0 is stored as
            // 128.
            const double scaled = std::nearbyint ((double) value * 128.0);
            *bytes = (unsigned char) (128.0 + (scaled >= 128.0 ? 127.0 : scaled < -128.0 ? -128.0 : scaled));
            break;
        }
        case AV_SAMPLE_FMT_S16:
            putInteger<int16_t> (bytes, value, 32768.0);
            break;
        case AV_SAMPLE_FMT_S32:
            putInteger<int32_t> (bytes, value, 2147483648.0);
            break;
        case AV_SAMPLE_FMT_S64:
            putInteger<int64_t> (bytes, value, 9223372036854775808.0);
            break;
        case AV_SAMPLE_FMT_FLT:
            std::memcpy (bytes, &value, sizeof value);
            break;
        case AV_SAMPLE_FMT_DBL:
        {
            const double v = value;
            std::memcpy (bytes, &v, sizeof v);
            break;
        }
        default:
            break;
    }
}
} // namespace

// pointers holds each plane's data, which stays valid because the planes are never resized after
// this.
MediaSamples::MediaSamples (int channels, int capacity)
    : planes ((size_t) channels, std::vector<float> ((size_t) capacity))
{
    for (const auto& plane : planes)
        pointers.push_back (plane.data());
}

void MediaSamples::takeFrom (const unsigned char* const* data, int sampleFormat, int offset, int length)
{
    // Each plane holds `capacity` samples, so `length` must not exceed it.
    const auto format = (AVSampleFormat) sampleFormat;
    const auto packed = av_get_packed_sample_fmt (format);
    const bool planar = av_sample_fmt_is_planar (format) != 0;
    const int bytes = av_get_bytes_per_sample (format);
    const int channels = (int) planes.size();

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* out = planes[(size_t) channel].data();

        if (packed == AV_SAMPLE_FMT_FLT && planar)
        {
            std::memcpy (out, data[channel] + (size_t) offset * sizeof (float), (size_t) length * sizeof (float));
            continue;
        }

        for (int i = 0; i < length; ++i)
        {
            // Packed samples interleave the channels in data[0]. In stereo S16, channel 1 of
            // sample 10 starts at byte (10 * 2 + 1) * 2 = 42.
            const auto* sample = planar ? data[channel] + (size_t) (offset + i) * (size_t) bytes
                                        : data[0] + ((size_t) (offset + i) * (size_t) channels + (size_t) channel) * (size_t) bytes;
            out[i] = toFloat (sample, packed);
        }
    }
}

void MediaSamples::putInto (unsigned char* const* data, int sampleFormat, int channels, int offset, const float* const* source, int length)
{
    const auto format = (AVSampleFormat) sampleFormat;
    const auto packed = av_get_packed_sample_fmt (format);
    const bool planar = av_sample_fmt_is_planar (format) != 0;
    const int bytes = av_get_bytes_per_sample (format);

    for (int channel = 0; channel < channels; ++channel)
    {
        if (packed == AV_SAMPLE_FMT_FLT && planar)
        {
            std::memcpy (data[channel] + (size_t) offset * sizeof (float), source[channel], (size_t) length * sizeof (float));
            continue;
        }

        for (int i = 0; i < length; ++i)
        {
            // Same addressing as takeFrom(), except that the channel count comes from the caller,
            // because no planes are owned here.
            auto* sample = planar ? data[channel] + (size_t) (offset + i) * (size_t) bytes
                                  : data[0] + ((size_t) (offset + i) * (size_t) channels + (size_t) channel) * (size_t) bytes;
            fromFloat (sample, packed, source[channel][i]);
        }
    }
}
