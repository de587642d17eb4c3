/*
 * Draws one render's level, loudness and gain history into a fixed-size software image and writes
 * it out as a PNG. The constructor fixes the vertical scales from the summary and the limiter
 * reductions. draw() splits the canvas into a header, three stacked panels and a time axis,
 * reduces the points once to one averaged Column per pixel, and hands that same vector to every
 * panel. The points and the Loudness struct are held by reference, so their owners must outlive
 * the plot. writePng draws one plot at a time across threads and reports both the encoder's and
 * the file's failures.
 */
#include "LevelPlot.h"

#include "CheckedOutputFile.h"

#include <cmath>
#include <limits>

namespace
{
const auto background = juce::Colour (0xfffbfbfd);
const auto gridColour = juce::Colour (0xffdcdde3);
const auto textColour = juce::Colour (0xff30323a);
const auto inputColour = juce::Colour (0xff9a9ca6);
const auto outputColour = juce::Colour (0xff1f6fd1);
const auto gainColour = juce::Colour (0xffe07b00);
const auto limiterColour = juce::Colour (0xffc8283c);

// NaN marks a column with no gain or no limiter value; drawCurve ends the line there instead of
// drawing a point.
constexpr double noValue = std::numeric_limits<double>::quiet_NaN();
// The left margin holds the value labels and the rotated axis title. The right margin holds the
// percentile bars drawn at +10 and +34 px past the panel, each 14 px wide, so they end 48 px in.
constexpr int leftMargin = 90, rightMargin = 64;

// Rounds to whole seconds and then splits them into minutes and seconds, e.g. 125.4 s gives 125
// and "2:05". Hours stay in minutes, so 3725 s reads "62:05".
juce::String formatTime (double seconds)
{
    const auto total = juce::roundToInt (seconds);
    return juce::String (total / 60) + ":" + juce::String (total % 60).paddedLeft ('0', 2);
}

juce::String signedDb (double value) { return (value > 0.0 ? "+" : "") + juce::String (value, 1) + " dB"; }

// Any non-finite value, NaN included, prints as "-inf" with its unit, as for the loudness of
// silence.
juce::String figure (double value, const char* unit)
{
    return std::isfinite (value) ? juce::String (value, 1) + " " + unit : juce::String ("-inf ") + unit;
}
} // namespace

// The duration is at least 1 s, so later divisions by it are defined and a very short or empty
// file still spans the whole time axis.
LevelPlot::LevelPlot (const std::vector<LevelStatistics::Point>& pointsToDraw,
                      const LevelStatistics::Summary& summaryToShow,
                      const Loudness& loudnessToShow,
                      juce::String titleToShow)
    : points (pointsToDraw)
    , summary (summaryToShow)
    , loudness (loudnessToShow)
    , title (std::move (titleToShow))
    , duration (pointsToDraw.empty() ? 1.0 : juce::jmax (1.0, pointsToDraw.back().seconds))
{
    // Levels from a floor well below the quiet passages up to full scale; gain around 0 dB
    // wide enough for the largest boost and cut, in 6 dB steps.
    const double quietest = summary.hasSignal ? juce::jmin (summary.inputLowDb, summary.outputLowDb) : -60.0;
    // The floor is at least 12 dB below the quieter 10th percentile, rounded down to a multiple of
    // 12 and held within -96 to -24. For example, a quietest value of -41 gives -53 / 12 = -4.42,
    // floored to -5, so the floor is -60. With no signal, -60 gives -72.
    levelFloor = juce::jlimit (-96.0, -24.0, 12.0 * std::floor ((quietest - 12.0) / 12.0));

    const double largest = summary.hasSignal ? juce::jmax (std::abs (summary.gainMinDb), std::abs (summary.gainMaxDb)) : 0.0;
    // The gain panel runs symmetrically to the largest absolute gain plus 1 dB, rounded up to a
    // multiple of 6 and held within 12 to 48, e.g. 13.2 dB gives ceil (14.2 / 6) = 3, so ±18 dB.
    // The limiter loop below can only lower the bottom.
    gainTop = juce::jlimit (12.0, 48.0, 6.0 * std::ceil ((largest + 1.0) / 6.0));
    gainBottom = -gainTop;

    // The limiter's reduction is drawn downwards from 0 dB in the gain panel.
    if (loudness.limiterReduction != nullptr)
        for (auto reduction : *loudness.limiterReduction)
            gainBottom = juce::jmin (gainBottom, -6.0 * std::ceil ((reduction + 1.0) / 6.0));
}

// Builds one Column per pixel column that holds any point.
std::vector<LevelPlot::Column> LevelPlot::columns (int pixels) const
{
    // Averages the points that fall into each pixel column, so hours of audio stay legible;
    // columns without points are left out and the curves run straight across them.
    std::vector<Column> sums ((size_t) pixels, Column { 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 });
    // Levels and gain keep separate counts because gated points add to the level means but not to
    // the gain mean.
    std::vector<int> levelCounts ((size_t) pixels, 0), gainCounts ((size_t) pixels, 0);
    // A missing entry, where a history is shorter than the points, reads as the floor, and so does
    // any value below it. A silent stretch's very low loudness therefore cannot drag a column's
    // mean far off the panel.
    const auto loudnessAt = [this] (const std::vector<float>& history, size_t index)
    { return index < history.size() ? juce::jmax ((double) history[index], levelFloor) : levelFloor; };

    for (size_t index = 0; index < points.size(); ++index)
    {
        const auto& point = points[index];
        // Maps time onto 0 to pixels - 1. For example, 50 s of a 200 s file on 1000 pixels gives
        // 50 / 200 × 999 = 249.75, which rounds to column 250.
        const auto x = (size_t) juce::jlimit (0, pixels - 1, juce::roundToInt (point.seconds / duration * (pixels - 1)));
        // Clamping before averaging keeps the -200 dB silence value of LevelStatistics from
        // pulling a column below the floor.
        sums[x].inputDb += juce::jmax (point.inputDb, levelFloor);
        sums[x].outputDb += juce::jmax (point.outputDb, levelFloor);
        sums[x].inputLufs += loudnessAt (loudness.input, index);
        sums[x].outputLufs += loudnessAt (loudness.output, index);

        if (loudness.limiterReduction != nullptr && index < loudness.limiterReduction->size())
            sums[x].limiterDb = juce::jmin (sums[x].limiterDb, -(double) (*loudness.limiterReduction)[index]);
        ++levelCounts[x];

        // Points whose input fell under the silence gate carry NaN gain and are left out of the
        // gain mean.
        if (! std::isnan (point.gainDb))
        {
            sums[x].gainDb += point.gainDb;
            ++gainCounts[x];
        }
    }

    std::vector<Column> result;

    // Empty pixel columns are skipped, so drawCurve joins their neighbours with a straight
    // segment.
    for (size_t x = 0; x < (size_t) pixels; ++x)
        if (levelCounts[x] > 0)
            result.push_back ({ (int) x,
                                sums[x].inputDb / levelCounts[x],
                                sums[x].outputDb / levelCounts[x],
                                gainCounts[x] > 0 ? sums[x].gainDb / gainCounts[x] : noValue,
                                sums[x].inputLufs / levelCounts[x],
                                sums[x].outputLufs / levelCounts[x],
                                loudness.limiterReduction != nullptr ? sums[x].limiterDb : noValue });

    return result;
}

// With the 800 px height, the 100 px header and 56 px time axis leave 644 px. The levels panel
// gets 257 px, the loudness panel 193 px after a 24 px gap, and the gain panel the remaining 146
// px after another gap.
juce::Image LevelPlot::draw() const
{
    // The image starts out cleared, then is filled with the background.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);

    auto area = juce::Rectangle<int> (0, 0, width, height);
    auto header = area.removeFromTop (100);
    g.setColour (textColour);
    g.setFont (juce::Font (26.0f, juce::Font::bold));
    g.drawText (title, header.reduced (leftMargin, 0).removeFromTop (48), juce::Justification::bottomLeft);

    g.setFont (juce::Font (17.0f));
    // Without signal the summary's percentiles and gains are still their zero defaults, so a
    // single note replaces them.
    const auto subtitle = summary.hasSignal
                              ? "level spread (400 ms RMS, 10th to 95th percentile): " + juce::String (summary.inputSpreadDb(), 1)
                                    + " dB in, " + juce::String (summary.outputSpreadDb(), 1) + " dB out;  gain applied "
                                    + signedDb (summary.gainMinDb) + " to " + signedDb (summary.gainMaxDb)
                              : juce::String ("no signal above the silence gate");
    const auto& in = loudness.inputFigures;
    const auto& out = loudness.outputFigures;
    const auto loudnessLine = "integrated loudness " + figure (in.integratedLufs, "LUFS") + " in, " + figure (out.integratedLufs, "LUFS")
                              + " out;  loudness range " + figure (in.rangeLu, "LU") + " in, " + figure (out.rangeLu, "LU")
                              + " out;  true peak " + figure (in.truePeakDbtp, "dBTP") + " in, " + figure (out.truePeakDbtp, "dBTP")
                              + " out";
    auto lines = header.reduced (leftMargin, 0).removeFromBottom (52);
    g.drawText (subtitle, lines.removeFromTop (26), juce::Justification::topLeft);
    g.drawText (loudnessLine, lines, juce::Justification::topLeft);

    auto timeAxis = area.removeFromBottom (56);
    area.removeFromLeft (leftMargin);
    area.removeFromRight (rightMargin);
    // The time axis takes the panels' horizontal extent, so its ticks line up with the columns' x
    // positions.
    timeAxis = timeAxis.withX (area.getX()).withWidth (area.getWidth());

    const auto panels = area.getHeight();
    auto levels = area.removeFromTop (panels * 40 / 100);
    area.removeFromTop (24);
    auto loudnessPanel = area.removeFromTop (panels * 30 / 100);
    area.removeFromTop (24);
    const auto gain = area;

    // The panels are split only vertically, so all three share the levels panel's x and width, and
    // one set of columns serves them all.
    const auto data = columns (levels.getWidth());
    drawLevels (g, levels, data);
    drawLoudness (g, loudnessPanel, data);
    drawGain (g, gain, data);
    drawTimeAxis (g, timeAxis);
    // The legend is drawn last so its box sits over the curves in the level panel's top-left
    // corner.
    drawLegend (g, levels);
    return image;
}

// The image is made under a lock shared by every plot in the process, while encoding and file
// writing run outside it.
juce::Result LevelPlot::writePng (const juce::File& file) const
{
    // JUCE's typefaces cache glyphs without a lock, so batch jobs draw their plots one at a time.
    static juce::CriticalSection textRendering;
    const auto image = [this]
    {
        const juce::ScopedLock lock (textRendering);
        return draw();
    }();
    std::unique_ptr<CheckedOutputFile> output;
    juce::PNGImageFormat png;

    // A file that cannot be opened fails with its full path in the message.
    if (auto result = CheckedOutputFile::create (file, output); result.failed())
        return juce::Result::fail ("cannot write plot " + file.getFullPathName() + ": " + result.getErrorMessage());

    // The encoder's result is checked only after close, so close runs even when encoding failed. A
    // failed encode alone gives the message without a reason.
    const bool encoded = png.writeImageToStream (image, output->getStream());

    if (auto result = output->close(); result.failed() || ! encoded)
        return juce::Result::fail ("cannot write plot " + file.getFullPathName()
                                   + (result.failed() ? ": " + result.getErrorMessage() : juce::String()));

    return juce::Result::ok();
}

void LevelPlot::drawValueAxis (juce::Graphics& g,
                               juce::Rectangle<int> area,
                               double bottom,
                               double top,
                               double step,
                               const juce::String& unit,
                               const juce::String& label)
{
    g.setFont (juce::Font (15.0f));

    // The 1e-9 slack lets the top line be drawn despite rounding in the repeated additions of the
    // step.
    for (double value = bottom; value <= top + 1.0e-9; value += step)
    {
        const auto y = (float) juce::jmap (value, bottom, top, (double) area.getBottom(), (double) area.getY());
        // The 0 line is drawn darker whenever the range starts below zero.
        g.setColour (std::abs (value) < 1.0e-9 && bottom < 0.0 ? textColour.withAlpha (0.5f) : gridColour);
        g.drawHorizontalLine (juce::roundToInt (y), (float) area.getX(), (float) area.getRight());
        g.setColour (textColour);
        const auto text = (value > 0.0 && bottom < 0.0 ? "+" : "") + juce::String (juce::roundToInt (value)) + " " + unit;
        // Labels sit right-justified in the 76 px left of the panel, centred on their grid line.
        g.drawText (text, area.getX() - 76, juce::roundToInt (y) - 9, 70, 18, juce::Justification::centredRight);
    }

    g.setColour (textColour);
    g.drawRect (area);

    // The axis title runs up the left edge.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (15.0f, juce::Font::bold), label, 0.0f, 0.0f);
    const auto bounds = glyphs.getBoundingBox (0, -1, true);
    // After a -90° rotation the text runs upwards from its origin, so starting half its width
    // below the centre centres it. Shifting x by -bounds.getY() puts the glyph tops 14 px from the
    // image's left edge.
    const auto centreY = (float) area.getCentreY() + bounds.getWidth() / 2.0f;
    glyphs.draw (g, juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (14.0f - bounds.getY(), centreY));
}

// The member pointer picks the field to draw. NaN values start a new sub-path, and values outside
// bottom to top are clamped onto the panel's edge.
void LevelPlot::drawCurve (juce::Graphics& g,
                           juce::Rectangle<int> area,
                           const std::vector<Column>& data,
                           double Column::*value,
                           double bottom,
                           double top,
                           juce::Colour colour,
                           float thickness)
{
    juce::Path path;
    bool drawing = false;

    for (const auto& column : data)
    {
        const double v = column.*value;

        if (std::isnan (v))
        {
            drawing = false;
            continue;
        }

        const auto px = (float) (area.getX() + column.x);
        const auto py = (float) juce::jmap (juce::jlimit (bottom, top, v), bottom, top, (double) area.getBottom(), (double) area.getY());

        if (drawing)
            path.lineTo (px, py);
        else
            path.startNewSubPath (px, py);

        drawing = true;
    }

    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void LevelPlot::drawLevels (juce::Graphics& g, juce::Rectangle<int> area, const std::vector<Column>& data) const
{
    drawValueAxis (g, area, levelFloor, 0.0, 6.0, "dB", "level (dBFS, 400 ms RMS)");

    // Beside the panel, the 10th-to-95th percentile band of each signal: the spread at a glance.
    if (summary.hasSignal)
    {
        // Each bar spans the low to the high percentile on the level scale, and its label sits
        // just under the bar's bottom.
        const auto band = [&] (double low, double high, juce::Colour colour, int x, const juce::String& label)
        {
            const auto yHigh = juce::jmap (high, levelFloor, 0.0, (double) area.getBottom(), (double) area.getY());
            const auto yLow = juce::jmap (low, levelFloor, 0.0, (double) area.getBottom(), (double) area.getY());
            g.setColour (colour);
            g.fillRect (juce::Rectangle<double> ((double) x, yHigh, 14.0, yLow - yHigh).toFloat());
            g.setColour (textColour);
            g.setFont (juce::Font (12.0f));
            g.drawText (label, x - 8, juce::roundToInt (yLow) + 2, 30, 14, juce::Justification::centredTop);
        };

        band (summary.inputLowDb, summary.inputHighDb, inputColour, area.getRight() + 10, "in");
        band (summary.outputLowDb, summary.outputHighDb, outputColour, area.getRight() + 34, "out");
    }

    drawCurve (g, area, data, &Column::inputDb, levelFloor, 0.0, inputColour, 1.6f);
    drawCurve (g, area, data, &Column::outputDb, levelFloor, 0.0, outputColour, 2.2f);
}

void LevelPlot::drawLoudness (juce::Graphics& g, juce::Rectangle<int> area, const std::vector<Column>& data) const
{
    // The loudness panel shares the level floor, so dBFS and LUFS read on one scale. Below -36 the
    // grid steps by 12, e.g. 7 lines for a -72 floor instead of 13.
    drawValueAxis (g, area, levelFloor, 0.0, levelFloor < -36.0 ? 12.0 : 6.0, "LUFS", "loudness (LUFS, 3 s)");

    if (loudness.targetLufs.has_value())
    {
        // A target outside the panel's range is drawn on its nearest edge, while its label still
        // shows the true value.
        const auto y = (float) juce::jmap (juce::jlimit (levelFloor, 0.0, *loudness.targetLufs),
                                           levelFloor,
                                           0.0,
                                           (double) area.getBottom(),
                                           (double) area.getY());
        const float dashes[] = { 8.0f, 6.0f };
        g.setColour (outputColour.withAlpha (0.6f));
        g.drawDashedLine (juce::Line<float> ((float) area.getX(), y, (float) area.getRight(), y), dashes, 2, 1.5f);
        g.setFont (juce::Font (13.0f));
        g.drawText ("target " + juce::String (*loudness.targetLufs, 1) + " LUFS",
                    area.getRight() - 150,
                    juce::roundToInt (y) - 18,
                    144,
                    16,
                    juce::Justification::centredRight);
    }

    drawCurve (g, area, data, &Column::inputLufs, levelFloor, 0.0, inputColour, 1.6f);
    drawCurve (g, area, data, &Column::outputLufs, levelFloor, 0.0, outputColour, 2.2f);
}

void LevelPlot::drawGain (juce::Graphics& g, juce::Rectangle<int> area, const std::vector<Column>& data) const
{
    // Ranges beyond ±24 dB use 12 dB steps to keep the labels from crowding.
    drawValueAxis (g, area, gainBottom, gainTop, gainTop > 24.0 ? 12.0 : 6.0, "dB", "gain applied (dB)");

    drawCurve (g, area, data, &Column::gainDb, gainBottom, gainTop, gainColour, 2.2f);

    if (loudness.limiterReduction == nullptr)
        return;

    drawCurve (g, area, data, &Column::limiterDb, gainBottom, gainTop, limiterColour, 1.6f);
    g.setColour (limiterColour);
    g.setFont (juce::Font (15.0f));
    g.drawText ("limiter gain reduction (dB, largest in each column)", area.reduced (12, 6), juce::Justification::bottomLeft);
}

// Chooses the first step giving at most twelve intervals. For example, 200 s gives 200 / 15 =
// 13.3, too many, then 200 / 30 = 6.7, so the step is 30 s. Files longer than 24 h keep the 7200 s
// step and get more labels.
void LevelPlot::drawTimeAxis (juce::Graphics& g, juce::Rectangle<int> area) const
{
    // The smallest step giving at most about twelve labels.
    const double steps[] = { 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200 };
    double step = steps[std::size (steps) - 1];

    for (auto candidate : steps)
        if (duration / candidate <= 12.0)
        {
            step = candidate;
            break;
        }

    g.setFont (juce::Font (15.0f));
    g.setColour (textColour);

    for (double t = 0.0; t <= duration + 1.0e-9; t += step)
    {
        // Uses the same width - 1 scaling as the column mapping, so ticks fall on the columns of
        // the same time.
        const auto x = area.getX() + juce::roundToInt (t / duration * (area.getWidth() - 1));
        g.drawVerticalLine (x, (float) area.getY(), (float) area.getY() + 6.0f);
        g.drawText (formatTime (t), x - 40, area.getY() + 8, 80, 18, juce::Justification::centredTop);
    }

    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText ("time (min:s)", area.withTrimmedTop (30), juce::Justification::centredTop);
}

// Limiter reduction has no legend entry; the gain panel labels it in place.
void LevelPlot::drawLegend (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const juce::String labels[] = { "input", "output", "gain applied (lower panel)", "bars at right: 10th to 95th percentile" };
    const juce::Colour colours[] = { inputColour, outputColour, gainColour, textColour.withAlpha (0.0f) };

    auto box = juce::Rectangle<int> (area.getX() + 14, area.getY() + 12, 300, 110);
    g.setColour (background.withAlpha (0.9f));
    g.fillRect (box);
    g.setColour (gridColour);
    g.drawRect (box);
    g.setFont (juce::Font (15.0f));

    for (int i = 0; i < 4; ++i)
    {
        const auto y = box.getY() + 16 + i * 26;
        g.setColour (colours[i]);
        g.fillRect (box.getX() + 12, y - 2, 30, 4);
        g.setColour (textColour);
        // The fourth row's swatch is fully transparent, and its text starts where the swatches do,
        // since it explains the bars rather than a curve.
        g.drawText (labels[i], i < 3 ? box.getX() + 52 : box.getX() + 12, y - 10, 280, 20, juce::Justification::centredLeft);
    }
}
