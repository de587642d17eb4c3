/*
 * Gives each render test its own scratch folder, created before the test and deleted after it,
 * with helpers to run the tool there and to write, read and list the audio files it works on.
 */
#include "RenderFixture.h"

void RenderFixture::SetUp()
{
    // createTempFile yields an unused path, which is then made into the folder.
    folder = juce::File::createTempFile ("kalvoren-render-test");
    ASSERT_TRUE (folder.createDirectory().wasOk());
}

void RenderFixture::TearDown() { folder.deleteRecursively(); }

ToolProcess::Result RenderFixture::render (const juce::StringArray& arguments) const
{
    return ToolProcess::run (KALVOREN_RENDER_TOOL, folder, arguments);
}

void RenderFixture::write (const juce::File& target, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitDepth)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (target.getFileExtension());
    ASSERT_NE (format, nullptr) << target.getFullPathName();

    // Any old file is deleted first, since a JUCE file output stream appends to an existing file.
    target.deleteFile();
    auto stream = target.createOutputStream();
    ASSERT_NE (stream, nullptr);

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bitDepth, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer takes the stream only on success, so ownership is released after the null check;
    // the writer's destruction at the end finishes the file.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}

juce::AudioBuffer<float> RenderFixture::read (const juce::File& source, double* sampleRate, int* bitDepth)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));

    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << source.getFullPathName();
        // Records a failure but returns an empty buffer, so the caller's checks go on.
        return {};
    }

    // Reads the whole file into one buffer; both channel flags are set so that stereo reads fill
    // left and right.
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);

    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;

    if (bitDepth != nullptr)
        *bitDepth = (int) reader->bitsPerSample;

    return buffer;
}

juce::StringArray RenderFixture::listFolder() const
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        names.add (entry.getFile().getFileName());

    // Sorted case-sensitively; only files directly in the folder are listed, hidden ones included.
    names.sort (false);
    return names;
}
