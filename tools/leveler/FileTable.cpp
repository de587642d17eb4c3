/*
 * Shows the FileList as a seven-column table and serves as its own model, reading rows straight
 * from the list on each paint. Static formatters turn a row's figures into the text used by cells,
 * tooltips and the screen-reader description, so all three agree. Input columns fill in once the
 * row's probe has measured it, output columns only once it is done, and a levelling row's state
 * cell becomes a progress bar. Selection changes and the Delete key go to the two callbacks.
 */
#include "FileTable.h"

#include "LevelerLook.h"

FileTable::FileTable (FileList& fileList, std::function<void()> onSelectionChange, std::function<void()> onDelete)
    : juce::TableListBox ("Files", nullptr)
    , list (fileList)
    , selectionChanged (std::move (onSelectionChange))
    , deletePressed (std::move (onDelete))
{
    setModel (this);
    auto& header = getHeader();
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
    // Column ids come from Column, which starts at 1 because a table header needs non-zero ids; -1
    // leaves the width with no maximum.
    header.addColumn ("File", name, 260, 80, -1, flags);
    header.addColumn ("Length", length, 70, 50, -1, flags);
    header.addColumn ("Format", format, 150, 60, -1, flags);
    header.addColumn ("Loudness", loudnessIn, 90, 60, -1, flags);
    header.addColumn ("State", state, 260, 80, -1, flags);
    header.addColumn ("Levelled", loudnessOut, 90, 60, -1, flags);
    header.addColumn ("True peak", peakOut, 90, 60, -1, flags);
    header.setStretchToFitActive (true);
    setMultipleSelectionEnabled (true);
    setRowHeight (26);
    setTitle ("Files");
    setDescription ("The files to level. Delete removes the selected files.");
    setWantsKeyboardFocus (true);
}

juce::String FileTable::formatLoudness (double lufs)
{
    // Readings at or below the meter's absolute gate show as "silent"; above it, one decimal, so
    // -16.04 becomes "-16.0 LUFS".
    return lufs > LoudnessMeter::absoluteGateLufs ? juce::String (lufs, 1) + " LUFS" : juce::String ("silent");
}

juce::String FileTable::formatPeak (double dbtp)
{
    // A non-finite peak, such as minus infinity, reads "silent".
    return std::isfinite (dbtp) ? juce::String (dbtp, 1) + " dBTP" : juce::String ("silent");
}

juce::String FileTable::formatLength (double seconds)
{
    const auto whole = (int) std::lround (seconds);
    // Rounds to whole seconds, then splits into minutes and zero-padded seconds: 125.4 s gives
    // 125, shown as "2:05".
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

juce::String FileTable::describeState (const FileRow& row)
{
    switch (row.state)
    {
        case FileRow::State::waiting:
            return "waiting";
        case FileRow::State::levelling:
            // Progress runs from 0 to 1, so 0.426 shows as "levelling 43 %".
            return "levelling " + juce::String (juce::roundToInt (row.progress * 100.0)) + " %";
        case FileRow::State::done:
            return "done: " + row.output.getFileName();
        case FileRow::State::failed:
            return "failed: " + row.error;
    }

    return {};
}

juce::String FileTable::cellText (const FileRow& row, int column) const
{
    const bool done = row.state == FileRow::State::done;

    switch (column)
    {
        case name:
            return row.input.getFileName();
        case length:
            // A row that was measured but has no format description, as when the file could not be
            // opened, shows no length or loudness.
            return row.measured && row.formatDescription.isNotEmpty() ? formatLength (row.seconds) : juce::String();
        case format:
            return row.formatDescription;
        case loudnessIn:
            return row.measured && row.formatDescription.isNotEmpty() ? formatLoudness (row.inputFigures.integratedLufs) : juce::String();
        case state:
            return describeState (row);
        case loudnessOut:
            // Output figures appear only on finished rows, so partial values are never shown.
            return done ? formatLoudness (row.outputFigures.integratedLufs) : juce::String();
        case peakOut:
            return done ? formatPeak (row.outputFigures.truePeakDbtp) : juce::String();
        default:
            return {};
    }
}

juce::String FileTable::describe (const FileRow& row)
{
    auto text = row.input.getFileName();

    if (row.measured && row.formatDescription.isNotEmpty())
        text << ", " << formatLength (row.seconds) << ", " << row.formatDescription << ", "
             << formatLoudness (row.inputFigures.integratedLufs);

    text << ", " << describeState (row);

    if (row.state == FileRow::State::done)
        text << ", levelled to " << formatLoudness (row.outputFigures.integratedLufs) << ", true peak "
             << formatPeak (row.outputFigures.truePeakDbtp);

    return text;
}

int FileTable::getNumRows() { return list.size(); }

void FileTable::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    if (selected)
        g.fillAll (LevelerLook::orange.withAlpha (0.25f));
    else if (row % 2 == 1)
        g.fillAll (juce::Colours::white.withAlpha (0.03f));
}

void FileTable::paintCell (juce::Graphics& g, int rowNumber, int column, int width, int height, bool)
{
    // Row numbers outside the list draw nothing, which covers a repaint after rows were removed.
    if (rowNumber < 0 || rowNumber >= list.size())
        return;

    const auto& row = list[rowNumber];
    auto area = juce::Rectangle<int> (width, height).reduced (4, 0);

    if (column == state && row.state == FileRow::State::levelling)
    {
        // The bar is inset 5 pixels top and bottom and filled in proportion to progress clamped to
        // 0–1; the state text is drawn over it and the plain-text path is skipped.
        const auto bar = area.reduced (0, 5).toFloat();
        g.setColour (LevelerLook::panel.brighter (0.15f));
        g.fillRoundedRectangle (bar, 3.0f);
        g.setColour (LevelerLook::orange);
        g.fillRoundedRectangle (bar.withWidth (bar.getWidth() * (float) juce::jlimit (0.0, 1.0, row.progress)), 3.0f);
        g.setColour (LevelerLook::label);
        g.setFont (13.0f);
        g.drawText (describeState (row), bar, juce::Justification::centred, true);
        return;
    }

    // Only the state cell of a failed row turns the failure colour; text columns align left and
    // figures align right.
    g.setColour (column == state && row.state == FileRow::State::failed ? LevelerLook::failure : LevelerLook::label);
    g.setFont (14.0f);
    g.drawText (cellText (row, column),
                area,
                column == name || column == state || column == format ? juce::Justification::centredLeft
                                                                      : juce::Justification::centredRight,
                true);
}

void FileTable::selectedRowsChanged (int) { selectionChanged(); }

void FileTable::deleteKeyPressed (int) { deletePressed(); }

juce::String FileTable::getCellTooltip (int rowNumber, int column)
{
    if (rowNumber < 0 || rowNumber >= list.size())
        return {};

    const auto& row = list[rowNumber];
    // The File column's tooltip gives the full path; other columns repeat their cell text, which
    // may be clipped on screen.
    return column == name ? row.input.getFullPathName() : cellText (row, column);
}

juce::String FileTable::getNameForRow (int rowNumber)
{
    // describe gives screen readers the whole row as one sentence; bad row numbers give an empty
    // string.
    return rowNumber >= 0 && rowNumber < list.size() ? describe (list[rowNumber]) : juce::String();
}
