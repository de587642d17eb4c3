#pragma once

#include "MediaInput.h"

/**
    Which container, codec and bit rate an output is written in, from its extension (or
    --format) and the input: MP3 through LAME, M4A in AAC, Ogg Opus, or for a video or
    another container the input's own codec beside its other streams, copied. WAV and FLAC
    are written by the tool's own writers.
*/
struct MediaFormatChoice
{
    juce::String muxerName; // FFmpeg's name of the container
    int codecId = 0;
    juce::int64 bitRate = 0;
    bool copyOtherStreams = false;

    /** The names --format takes. */
    static const juce::StringArray& formatNames();

    static bool isWrittenByFfmpeg (const juce::String& extension) { return extension != "wav" && extension != "flac"; }

    /** The extension that keeps the input's kind of file: episode.mp3 gives an MP3. */
    static juce::String sameKindOfFile (const MediaInput::Info& input, const juce::String& inputExtension);

    /** input is null for a file the tool's own readers read; bitRate 0 chooses one. */
    static juce::Result choose (const juce::String& extension,
                                const MediaInput::Info* input,
                                double sampleRate,
                                int channels,
                                juce::int64 bitRate,
                                MediaFormatChoice&);
};
