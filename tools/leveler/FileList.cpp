/*
 * Keeps the rows of files to level in arrival order, each file at most once, and measures each new
 * row on a one-thread pool. add expands folders into their visible audio files, sorted, and addOne
 * queues an InputProbe for each file it keeps. Probe results arrive on the message thread and
 * reach the list through a shared pointer that the destructor nulls, so late results are dropped.
 */
#include "FileList.h"

#include "InputProbe.h"
#include "RenderPlan.h"

#include <algorithm>

FileList::FileList (std::function<void()> onChange)
    : changed (std::move (onChange))
    , self (std::make_shared<FileList*> (this))
{
}

FileList::~FileList()
{
    *self = nullptr;
    // Nulling self first makes any result already queued on the message thread find no owner; then
    // running probes are told to stop and waited on for up to ten seconds.
    probes.removeAllJobs (true, 10000);
}

namespace
{
const juce::StringArray& readableExtensions()
{
    static const auto extensions = []
    {
        juce::AudioFormatManager formats;
        RenderPlan::registerFormats (formats);
        juce::StringArray list;

        for (const auto* format : formats)
            for (const auto& extension : format->getFileExtensions())
                list.addIfNotAlreadyThere (extension.fromFirstOccurrenceOf (".", false, false).toLowerCase());

        // What the core reads through FFmpeg: compressed audio and the sound of videos.
        list.addArray (juce::StringArray { "mp3", "m4a", "m4b", "aac", "opus", "mp4", "mov", "m4v", "mkv", "webm" });
        // Case-insensitive removal drops an FFmpeg extension that a registered format already
        // listed.
        list.removeDuplicates (true);
        return list;
    }();
    return extensions;
}
} // namespace

bool FileList::isAudioFileName (const juce::File& file)
{
    // The extension is compared without its dot and ignoring case, so "Song.WAV" matches if "wav"
    // is in the list.
    return readableExtensions().contains (file.getFileExtension().fromFirstOccurrenceOf (".", false, false), true);
}

juce::String FileList::audioFilePatterns()
{
    juce::StringArray patterns;

    for (const auto& extension : readableExtensions())
        patterns.add ("*." + extension);

    return patterns.joinIntoString (";");
}

int FileList::add (const juce::Array<juce::File>& files)
{
    int added = 0;

    for (const auto& file : files)
    {
        if (file.isDirectory())
        {
            auto inside = file.findChildFiles (juce::File::findFiles, true);
            // Sorting makes the order of a folder's files the same on every run.
            inside.sort();

            for (const auto& child : inside)
                if (isAudioFileName (child) && ! child.isHidden())
                    addOne (child, added);
        }
        else
            addOne (file, added);
    }

    if (added > 0)
        changed();

    return added;
}

void FileList::addOne (const juce::File& file, int& added)
{
    for (const auto& row : rows)
        if (row->input == file)
            return;

    rows.push_back (std::make_unique<FileRow> (file));
    measure (*rows.back());
    ++added;
}

void FileList::measure (FileRow& row)
{
    probes.addJob (
        new InputProbe (row.input,
                        [weakSelf = std::weak_ptr<FileList*> (self), rowPointer = &row, input = row.input] (const InputProbe::Facts& facts)
                        {
                            const auto owner = weakSelf.lock();

                            // The list is gone or being destroyed when the weak pointer has
                            // expired or its target was nulled.
                            if (owner == nullptr || *owner == nullptr)
                                return;

                            auto& list = **owner;

                            for (auto& candidate : list.rows)
                            {
                                // The captured row pointer is only compared, never dereferenced,
                                // so a row removed while probing is simply missed.
                                if (candidate.get() != rowPointer || candidate->input != input)
                                    continue;

                                candidate->measured = true;
                                candidate->seconds = facts.seconds;
                                candidate->formatDescription = facts.formatDescription;
                                candidate->inputFigures = facts.figures;

                                // An error only fails a row that is still waiting, so a row
                                // already levelling keeps its state.
                                if (facts.error.isNotEmpty() && candidate->state == FileRow::State::waiting)
                                {
                                    candidate->state = FileRow::State::failed;
                                    candidate->error = facts.error;
                                }

                                list.changed();
                            }
                        }),
        true);
}

void FileList::remove (const std::vector<int>& indices)
{
    auto sorted = indices;
    // Erasing from the highest index down keeps the lower indices pointing at their rows.
    std::sort (sorted.rbegin(), sorted.rend());

    for (auto index : sorted)
    {
        // Indices out of range and rows being levelled are skipped.
        if (index < 0 || index >= size() || rows[(size_t) index]->state == FileRow::State::levelling)
            continue;

        rows.erase (rows.begin() + index);
    }

    changed();
}
