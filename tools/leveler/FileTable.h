#pragma once

#include "FileList.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The list as a table: one row per file, with its figures before and after and its state,
    a progress bar while it is levelled, and the reason in plain words where it failed. */
class FileTable : public juce::TableListBox, private juce::TableListBoxModel
{
public:
    FileTable (FileList& list, std::function<void()> selectionChanged, std::function<void()> deletePressed);

    /** What a screen reader says of a row, and what a test can read. */
    static juce::String describe (const FileRow& row);

    static juce::String formatLoudness (double lufs);
    static juce::String formatPeak (double dbtp);
    static juce::String formatLength (double seconds);
    static juce::String describeState (const FileRow& row);

private:
    enum Column
    {
        name = 1,
        length,
        format,
        loudnessIn,
        state,
        loudnessOut,
        peakOut
    };

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;
    juce::String getCellTooltip (int row, int column) override;
    juce::String getNameForRow (int row) override;

    juce::String cellText (const FileRow&, int column) const;

    FileList& list;
    std::function<void()> selectionChanged, deletePressed;
};
