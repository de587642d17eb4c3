/*
 * Maps an output extension and the input's details to an FFmpeg muxer, codec and bit rate.
 * sameKindOfFile picks an extension that matches the input's container, and choose turns an
 * extension into a muxer and codec. choose then takes the bit rate from an explicit request, the
 * lossy input's own rate or a per-codec default, keeps it within the codec's accepted range, and
 * leaves the last word to MediaOutput::checkEncoder on rate and layout.
 */
#include "MediaFormatChoice.h"

#include "MediaOutput.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace
{
/** Defaults for speech when the input's bit rate says nothing (a lossless input). */
juce::int64 defaultBitRate (int codecId)
{
    switch (codecId)
    {
        case AV_CODEC_ID_MP3:
            return 192000;
        case AV_CODEC_ID_OPUS:
            return 64000;
        default:
            return 128000;
    }
}

// The ranges are half-open, so the +1 lets the top rate itself pass contains(); the Opus top grows
// with the channel count, so stereo allows up to 512000.
juce::Range<juce::int64> bitRatesOf (int codecId, int channels)
{
    switch (codecId)
    {
        case AV_CODEC_ID_MP3:
            return { 32000, 320000 + 1 };
        case AV_CODEC_ID_OPUS:
            return { 6000, 256000 * channels + 1 };
        default:
            return { 16000, 512000 + 1 };
    }
}
} // namespace

const juce::StringArray& MediaFormatChoice::formatNames()
{
    static const juce::StringArray names { "wav", "flac", "mp3", "m4a", "opus" };
    return names;
}

juce::String MediaFormatChoice::sameKindOfFile (const MediaInput::Info& input, const juce::String& inputExtension)
{
    const auto& container = input.containerName;

    if (container == "mp3")
        return "mp3";

    // An extension of the MP4 family is kept as given; otherwise a video goes to mp4 and audio
    // alone to m4a.
    if (container.contains ("mp4"))
        return juce::StringArray { "mp4", "m4a", "m4b", "mov", "m4v" }.contains (inputExtension) ? inputExtension
               : input.hasVideo                                                                  ? "mp4"
                                                                                                 : "m4a";

    if (container == "ogg")
        return input.codecId == AV_CODEC_ID_OPUS ? "opus" : "ogg";

    if (container.contains ("matroska"))
        return juce::StringArray { "mkv", "mka", "webm" }.contains (inputExtension) ? inputExtension : juce::String ("mkv");

    if (container == "wav" || container == "flac")
        return container;

    // Any other container keeps the input's extension only where FFmpeg finds a muxer for it, and
    // falls back to FLAC otherwise, including for an empty extension.
    const auto guessed = ("x." + inputExtension).toStdString();

    if (inputExtension.isNotEmpty() && av_guess_format (nullptr, guessed.c_str(), nullptr) != nullptr)
        return inputExtension;

    return "flac";
}

juce::Result MediaFormatChoice::choose (const juce::String& extension,
                                        const MediaInput::Info* input,
                                        double sampleRate,
                                        int channels,
                                        juce::int64 bitRate,
                                        MediaFormatChoice& choice)
{
    if (extension == "mp3")
        choice = { "mp3", AV_CODEC_ID_MP3 };
    else if (extension == "m4a" || extension == "m4b")
        choice = { "ipod", AV_CODEC_ID_AAC };
    else if (extension == "opus")
        choice = { "opus", AV_CODEC_ID_OPUS };
    else
    {
        // Another container (a video, Matroska, Ogg...): the input's codec where it fits,
        // and every other stream of the input beside it.
        const auto name = ("x." + extension).toStdString();
        const auto* muxer = av_guess_format (nullptr, name.c_str(), nullptr);

        if (muxer == nullptr || muxer->audio_codec == AV_CODEC_ID_NONE)
            return juce::Result::fail ("unsupported output format, name it ." + formatNames().joinIntoString (", .") + " or as the input");

        choice.muxerName = muxer->name;
        // avformat_query_codec returns 1 only where the muxer is known to carry the codec;
        // otherwise the muxer's default audio codec is used. Other streams are copied only when
        // FFmpeg read the input.
        choice.codecId = input != nullptr && avformat_query_codec (muxer, (AVCodecID) input->codecId, FF_COMPLIANCE_NORMAL) == 1
                             ? input->codecId
                             : (int) muxer->audio_codec;
        choice.copyOtherStreams = input != nullptr;
    }

    // An explicit bitRate wins. Otherwise a lossy input with a known rate keeps that rate, and
    // anything else takes the codec's default.
    const bool keepInputRate = input != nullptr && input->lossy && input->bitRate > 0;
    const auto wanted = bitRate > 0 ? bitRate : keepInputRate ? input->bitRate : defaultBitRate (choice.codecId);
    const auto range = bitRatesOf (choice.codecId, channels);

    // Only an explicit rate out of range fails. A derived rate is clipped instead, so a 16 kb/s
    // MP3 input is written at 32 kb/s.
    if (bitRate > 0 && ! range.contains (bitRate))
        return juce::Result::fail ("--bitrate " + juce::String (bitRate / 1000) + ": " + avcodec_get_name ((AVCodecID) choice.codecId)
                                   + " takes " + juce::String (range.getStart() / 1000) + " to "
                                   + juce::String ((range.getEnd() - 1) / 1000) + " kb/s");

    choice.bitRate = range.clipValue (wanted);
    return MediaOutput::checkEncoder (choice.codecId, sampleRate, channels);
}
