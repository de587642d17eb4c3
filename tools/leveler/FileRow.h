#pragma once

#include "LoudnessMeter.h"

#include <juce_core/juce_core.h>

#include <optional>

class FileJob;

/** One file of the list: what was read of the input, and what levelling it gave. Lives on the
    message thread; the background work reports into it there. */
struct FileRow
{
    enum class State
    {
        waiting,
        levelling,
        done,
        failed
    };

    explicit FileRow (juce::File file)
        : input (std::move (file))
    {
    }

    juce::File input;

    /** Filled in by the input's measurement, in the background as soon as the row is added. */
    bool measured = false;
    double seconds = 0.0;
    juce::String formatDescription;
    LoudnessMeter::Figures inputFigures;

    State state = State::waiting;
    juce::String error; // why it failed, in plain words
    double progress = 0.0;
    FileJob* job = nullptr; // while levelling

    juce::File output;
    std::optional<juce::File> plot;
    LoudnessMeter::Figures outputFigures;
};
