#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/**
    A new file written with every write checked. JUCE's audio format writers make their last
    writes (a WAV header, FLAC's last frames) in their destructors and drop the results, and a
    buffered file stream drops the result of the write that empties its buffer, so a disk that
    fills up could leave a short file whose header claims every frame. Here every write goes
    straight to the file through a stream that remembers the first failure, and close()
    reports it once the writer has made its last writes.
*/
class CheckedOutputFile
{
public:
    /** Creates the file, which must not exist yet; fails with the system's reason. */
    static juce::Result create (const juce::File&, std::unique_ptr<CheckedOutputFile>&);

    /** Writes a whole file, synced to the disk. */
    static juce::Result write (const juce::File&, const void* data, size_t numBytes);

    /** Makes the file's data reach the disk, so a rename never exposes a name without its data. */
    static juce::Result syncToDisk (const juce::File&);

    ~CheckedOutputFile();

    /** A writer of `format` over the file, kept by the file until close(); false where the
        format does not take these settings. A write that failed shows in getStatus(). */
    bool createWriter (juce::AudioFormat& format, double sampleRate, int channels, int bitDepth, const juce::StringPairArray& metadata);

    /** Valid after createWriter() succeeded, until close(). */
    juce::AudioFormatWriter& getWriter() const noexcept { return *writer; }

    /** For content written without an audio writer. */
    juce::OutputStream& getStream() noexcept;

    /** The first write that failed, with the system's reason where it gave one. */
    juce::Result getStatus() const { return status; }

    /** Lets the writer make its last writes and closes the file; fails if any write failed. */
    juce::Result close (bool sync = false);

private:
    class Stream;

    explicit CheckedOutputFile (std::unique_ptr<juce::FileOutputStream>);
    bool check (bool written);

    std::unique_ptr<juce::FileOutputStream> file;
    std::unique_ptr<Stream> checked;
    juce::Result status = juce::Result::ok();
    std::unique_ptr<juce::AudioFormatWriter> writer; // last: its destructor still writes through the others
};
