#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;

/**
    One audio stream of any file FFmpeg's libraries read (MP3, AAC in MP4 or M4A, Opus, the
    audio of a video...), found from the bytes. It decodes as ffmpeg does: the encoder's start
    padding is dropped and the end trimmed where the file says how, so the samples line up
    with what ffmpeg decodes from the same file.
*/
class MediaInput
{
public:
    struct Info
    {
        juce::String containerName; // FFmpeg's name of the demuxer, e.g. "mp3"
        juce::String codecName;
        int codecId = 0; // FFmpeg's AVCodecID
        int streamIndex = -1; // among all the file's streams
        int channels = 0;
        double sampleRate = 0.0;
        juce::int64 bitRate = 0; // bits per second, 0 where unknown
        bool lossy = false;
        bool hasVideo = false; // a moving picture, not only cover art
        int bitsPerSample = 0; // of a lossless codec, 0 where it has none
        juce::int64 announcedFrames = 0; // what the file's header says it lasts, 0 where it says nothing
        juce::int64 estimatedFrames = 0; // for progress, until the decode counts them
    };

    /** How a decode ended: the frames it gave, and where and why it stopped early or skipped. */
    struct Outcome
    {
        juce::int64 frames = 0;
        int damagedPackets = 0;
        double firstDamageSeconds = 0.0;
        juce::String problem; // empty for a clean decode
        juce::int64 startFrame = 0; // the first sample's time in the file, in frames
    };

    /** Takes planar float channels; returns false to stop. */
    using Take = std::function<bool (const float* const* channels, int numSamples)>;

    ~MediaInput();

    /** audioStreamNumber counts the file's audio streams from 0. */
    static juce::Result open (const juce::File& file, int audioStreamNumber, std::unique_ptr<MediaInput>& input);

    /** Opens a file as the kind of container its bytes show, with its streams found. */
    static juce::Result openContainer (const juce::File& file, AVFormatContext*& format);

    const Info& getInfo() const noexcept { return info; }

    /** Decodes the whole stream once, from the start. */
    juce::Result decode (const Take& take, Outcome& outcome);

    /** FFmpeg's words for one of its error codes. */
    static juce::String describeError (int errorCode);

private:
    MediaInput() = default;

    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    Info info;
};
