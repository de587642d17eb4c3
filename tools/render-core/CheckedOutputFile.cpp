/*
 * Wraps an unbuffered juce::FileOutputStream in an OutputStream subclass whose every result passes
 * through check(), which keeps the first failure in status. create() opens a path that must not
 * exist yet. createWriter() gives a format writer a Stream of its own over the same file. close()
 * destroys the writer first, so its last writes still go through check(), optionally flushes, and
 * returns the first failure. syncToDisk() works on a path alone, through a separate descriptor.
 */
#include "CheckedOutputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

/** Passes every write straight to the file and remembers whether it arrived whole. */
class CheckedOutputFile::Stream : public juce::OutputStream
{
public:
    explicit Stream (CheckedOutputFile& fileToWrite)
        : owner (fileToWrite)
    {
    }

    // Nothing is buffered here; close() syncs where it is asked to.
    void flush() override {}

    juce::int64 getPosition() override { return owner.file->getPosition(); }
    bool setPosition (juce::int64 position) override { return owner.check (owner.file->setPosition (position)); }

    // A failed write that still advanced the position gets one retry with the remainder: for 1000
    // bytes of which 600 arrived, bytes 600 to 999 are written again and that result decides. A
    // write that advanced nothing goes straight to check(false).
    bool write (const void* data, size_t numBytes) override
    {
        const auto start = owner.file->getPosition();

        if (owner.file->write (data, numBytes))
            return owner.check (true);

        // The rest of a short write is tried again: it completes, or fails with the system's reason.
        const auto written = (size_t) (owner.file->getPosition() - start);

        if (written > 0 && written < numBytes)
            return owner.check (owner.file->write (static_cast<const char*> (data) + written, numBytes - written));

        return owner.check (false);
    }

private:
    CheckedOutputFile& owner;
};

juce::Result CheckedOutputFile::create (const juce::File& path, std::unique_ptr<CheckedOutputFile>& created)
{
    // An existing path is refused rather than truncated.
    if (path.exists())
        return juce::Result::fail (path.getFullPathName() + ": already exists");

    // Unbuffered: each write reaches the file at once, and its result with it.
    auto stream = std::make_unique<juce::FileOutputStream> (path, 0);

    if (stream->failedToOpen())
        return juce::Result::fail (stream->getStatus().getErrorMessage());

    created.reset (new CheckedOutputFile (std::move (stream)));
    return juce::Result::ok();
}

juce::Result CheckedOutputFile::write (const juce::File& path, const void* data, size_t numBytes)
{
    std::unique_ptr<CheckedOutputFile> output;

    if (auto result = create (path, output); result.failed())
        return result;

    // The write's result is not read here; close() returns the status that check() recorded.
    output->getStream().write (data, numBytes);
    return output->close (true);
}

juce::Result CheckedOutputFile::syncToDisk (const juce::File& path)
{
    // The file is reopened read-only only to reach fsync; O_CLOEXEC keeps the descriptor out of
    // any child process.
    const int descriptor = ::open (path.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (descriptor < 0)
        return juce::Result::fail (std::strerror (errno));

    const bool synced = ::fsync (descriptor) == 0;
    // errno is saved before ::close, which could overwrite it.
    const int error = errno;
    ::close (descriptor);
    return synced ? juce::Result::ok() : juce::Result::fail (std::strerror (error));
}

CheckedOutputFile::CheckedOutputFile (std::unique_ptr<juce::FileOutputStream> stream)
    : file (std::move (stream))
    , checked (std::make_unique<Stream> (*this))
{
}

// Destroying the writer first runs its last writes while file and checked still exist.
CheckedOutputFile::~CheckedOutputFile() { writer.reset(); }

juce::OutputStream& CheckedOutputFile::getStream() noexcept { return *checked; }

bool CheckedOutputFile::createWriter (juce::AudioFormat& format,
                                      double sampleRate,
                                      int channels,
                                      int bitDepth,
                                      const juce::StringPairArray& metadata)
{
    jassert (writer == nullptr);
    // Each writer gets a fresh Stream, not `checked`, because the writer takes ownership of the
    // stream it is given; if creation fails, the unique_ptr still owns the stream and deletes it.
    auto stream = std::make_unique<Stream> (*this);
    writer.reset (format.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bitDepth, metadata, 0));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    return true;
}

juce::Result CheckedOutputFile::close (bool sync)
{
    writer.reset();

    // Only a file with no failed write is flushed, and only when asked; flush() returns nothing,
    // so a failure shows up in the file stream's status and becomes this status.
    if (status.wasOk() && sync)
    {
        file->flush();

        if (file->getStatus().failed())
            status = file->getStatus();
    }

    file.reset();
    return status;
}

// Keeps only the first failure's message: the file stream's own error where it has one, otherwise
// a short-write text. Returns false after any earlier failure even when this write succeeded, so
// callers stop at the first failure.
bool CheckedOutputFile::check (bool written)
{
    if (! written && status.wasOk())
        status =
            juce::Result::fail (file->getStatus().failed() ? file->getStatus().getErrorMessage() : "the disk took only part of a write");

    return written && status.wasOk();
}
