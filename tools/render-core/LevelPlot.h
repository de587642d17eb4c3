#pragma once

#include "LevelStatistics.h"
#include "LoudnessMeter.h"

#include <juce_graphics/juce_graphics.h>

/**
    A picture of one render: input and output short-term level over time in an upper
    panel, their short-term loudness in a middle one and the gain applied in a lower one,
    with dB axes, a time axis and a legend. Drawn in software, so it needs no display.
*/
class LevelPlot
{
public:
    /** Short-term loudness every 100 ms, one value per level point, and the file's figures. */
    struct Loudness
    {
        const std::vector<float>& input;
        const std::vector<float>& output;
        LoudnessMeter::Figures inputFigures, outputFigures;
        std::optional<double> targetLufs;
        const std::vector<float>* limiterReduction = nullptr; // dB every 100 ms, where the limiter ran
    };

    LevelPlot (const std::vector<LevelStatistics::Point>& points,
               const LevelStatistics::Summary& summary,
               const Loudness& loudness,
               juce::String title);

    juce::Image draw() const;
    juce::Result writePng (const juce::File& file) const;

    static constexpr int width = 1400, height = 800;

private:
    /** The mean of the points that fall into one pixel column; gain is NaN where all were gated. */
    struct Column
    {
        int x;
        double inputDb, outputDb, gainDb, inputLufs, outputLufs, limiterDb;
    };

    std::vector<Column> columns (int pixels) const;
    void drawLevels (juce::Graphics&, juce::Rectangle<int> area, const std::vector<Column>&) const;
    void drawLoudness (juce::Graphics&, juce::Rectangle<int> area, const std::vector<Column>&) const;
    void drawGain (juce::Graphics&, juce::Rectangle<int> area, const std::vector<Column>&) const;
    void drawTimeAxis (juce::Graphics&, juce::Rectangle<int> area) const;
    void drawLegend (juce::Graphics&, juce::Rectangle<int> area) const;

    static void drawCurve (juce::Graphics&,
                           juce::Rectangle<int> area,
                           const std::vector<Column>&,
                           double Column::*value,
                           double bottom,
                           double top,
                           juce::Colour,
                           float thickness);
    static void drawValueAxis (juce::Graphics&,
                               juce::Rectangle<int> area,
                               double bottom,
                               double top,
                               double step,
                               const juce::String& unit,
                               const juce::String& label);

    const std::vector<LevelStatistics::Point>& points;
    LevelStatistics::Summary summary;
    const Loudness& loudness;
    juce::String title;
    double duration;
    double levelFloor, gainBottom, gainTop;
};
