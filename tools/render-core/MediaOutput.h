#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

/**
    Encodes the levelled audio through FFmpeg's libraries into a container (MP3, M4A, Ogg
    Opus, or the input's own kind of video file), carrying over the source file's tags,
    chapters and cover pictures; with `copyOtherStreams` every other stream of the source
    (the picture of a video, subtitles, more audio) is copied packet for packet, unchanged.
*/
class MediaOutput
{
public:
    struct Settings
    {
        juce::File file;
        juce::String muxerName; // FFmpeg's name of the container, e.g. "mp3", "ipod", "opus"
        int codecId = 0; // the AVCodecID to encode in
        juce::int64 bitRate = 0;
        double sampleRate = 0.0;
        int channels = 0;
        std::optional<juce::File> source; // the input whose tags travel
        int sourceStreamIndex = -1; // the input's levelled stream, among all its streams
        bool copyOtherStreams = false;
        juce::int64 startFrame = 0; // the levelled audio's first sample, in the source's timeline
    };

    ~MediaOutput();

    static juce::Result create (const Settings&, std::unique_ptr<MediaOutput>&);

    /** Whether FFmpeg can encode this codec at this rate; fails with a sentence saying why not. */
    static juce::Result checkEncoder (int codecId, double sampleRate, int channels);

    juce::Result write (const float* const* channels, int numSamples);

    /** Encodes what is left and completes the file; nothing written counts before this. */
    juce::Result finish();

private:
    explicit MediaOutput (const Settings&);

    juce::Result openEncoder();
    juce::Result addStreams();
    juce::Result sendFrame (AVFrame*);
    juce::Result copyPacketsUntil (double seconds);
    juce::Result fail (const juce::String& what, int errorCode) const;

    const Settings settings;
    AVFormatContext* output = nullptr;
    AVFormatContext* source = nullptr;
    AVCodecContext* encoder = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVPacket* copied = nullptr; // the source's next packet to copy, when one is waiting
    bool copiedWaiting = false, sourceFinished = false, headerWritten = false;
    std::vector<int> outputStreamFor; // for each source stream, its output stream or -1
    int audioStream = -1;
    int pending = 0; // samples in `frame` not yet sent
    juce::int64 samplesSent = 0;
};
