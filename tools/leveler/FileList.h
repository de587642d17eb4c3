#pragma once

#include "FileRow.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

/**
    The files to level, in the order they came, each once. Folders bring the audio files
    inside them. Each new file is measured in the background. Message thread only.
*/
class FileList
{
public:
    /** `changed` is called after rows come, go, or learn something. */
    explicit FileList (std::function<void()> changed);
    ~FileList();

    /** Adds files and the audio files in folders; returns how many rows were added. */
    int add (const juce::Array<juce::File>& files);

    void remove (const std::vector<int>& indices);

    int size() const noexcept { return (int) rows.size(); }
    FileRow& operator[] (int index) { return *rows[(size_t) index]; }
    const FileRow& operator[] (int index) const { return *rows[(size_t) index]; }

    /** Whether a file ends in an extension the render core reads. */
    static bool isAudioFileName (const juce::File& file);

    /** The same extensions as a file chooser's patterns ("*.wav;*.mp3;..."). */
    static juce::String audioFilePatterns();

private:
    void addOne (const juce::File& file, int& added);
    void measure (FileRow& row);

    std::function<void()> changed;
    std::vector<std::unique_ptr<FileRow>> rows;
    juce::ThreadPool probes { 1 };
    // Probe results find their row through this; rows removed meanwhile just miss.
    std::shared_ptr<FileList*> self;
};
