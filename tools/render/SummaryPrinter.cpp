/*
 * Turns a finished job into the text block the tool prints, and supplies the gain and limiter
 * sentences the JSON report also uses. describe writes a heading and a format line, notes for
 * damaged, encoded, cut short or mono-refused inputs, and an input/output table of peak, level and
 * loudness figures. Warnings and the limiter, gain and speed lines follow. formatDuration and
 * formatDb keep numbers in one style throughout.
 */
#include "SummaryPrinter.h"

#include "LoudnessSearch.h"

#include <cmath>

juce::String SummaryPrinter::formatDuration (double seconds)
{
    // Works in whole tenths, so the seconds part tops out at 59.9. Example: 3725.46 s gives 37255
    // tenths, 62 minutes and 5.5 s padded to 05.5, so 1:02:05.5. 65.3 s gives 1:05.3.
    const auto tenths = juce::roundToInt (seconds * 10.0);
    const auto minutes = tenths / 600;
    const auto rest = juce::String ((double) (tenths % 600) / 10.0, 1).paddedLeft ('0', 4);
    return minutes >= 60 ? juce::String (minutes / 60) + ":" + juce::String (minutes % 60).paddedLeft ('0', 2) + ":" + rest
                         : juce::String (minutes) + ":" + rest;
}

juce::String SummaryPrinter::formatDb (double value, bool withSign)
{
    // -199 dB and below, and either infinity, print as -inf. With withSign only positive values
    // get a plus, so 3.04 prints +3.0 and 0 prints 0.0.
    if (value <= -199.0 || std::isinf (value))
        return "-inf";

    return (withSign && value > 0.0 ? "+" : "") + juce::String (value, 1);
}

juce::String SummaryPrinter::describeTargetGain (const LoudnessTarget::Gain& gain, const LoudnessTarget& target)
{
    const auto goal = formatDb (target.integratedLufs, false) + " LUFS";

    // The checks run in order. An unmeasurable gain is reported before any hold, and a gain held
    // by limiter reduction is described that way even if it is also limited or held by the
    // ceiling.
    if (! gain.measurable)
        return "none: too quiet to measure (no loudness above the " + juce::String (LoudnessMeter::absoluteGateLufs, 0)
               + " LUFS gate), so not raised to " + goal;

    const auto applied = formatDb (gain.gainDb, true) + " dB";

    if (gain.heldByLimiterReduction)
        return applied + ", held where the limiter would reduce peaks by more than " + juce::String (LoudnessSearch::largestReductionDb, 0)
               + " dB: reached " + formatDb (gain.reachedLufs, false) + " LUFS, not the target " + goal;

    // Here the target was met with the limiter's help, and the reached loudness is shown to two
    // decimals.
    if (gain.limited)
        return applied + " to the target " + goal + " (reached " + juce::String (gain.reachedLufs, 2) + " LUFS with the limiter)";

    if (gain.heldByCeiling)
        return applied + ", held by the " + formatDb (target.truePeakDbtp, false) + " dBTP true-peak ceiling: reached "
               + formatDb (gain.reachedLufs, false) + " LUFS, not the target " + goal;

    return applied + " to the target " + goal + " (true peak within the " + formatDb (target.truePeakDbtp, false) + " dBTP ceiling)";
}

juce::String SummaryPrinter::describeLimiter (const TruePeakLimiter::Work& work, double ceilingDbtp)
{
    const auto ceiling = "the " + formatDb (ceilingDbtp, false) + " dBTP ceiling";

    // The limiter counts as idle only when no sample was reduced over 1 dB and the largest
    // reduction is below 0.05 dB.
    if (work.samplesReducedOver1Db == 0 && work.largestReductionDb < 0.05)
        return "idle: every true peak was within " + ceiling;

    const auto share = 100.0 * work.shareReducedOver1Db();
    // A share such as 0.04 % would print as 0.0 at one decimal, so any nonzero share under 0.1 is
    // written as under 0.1.
    return "held peaks at " + ceiling + ": largest reduction " + juce::String (work.largestReductionDb, 1) + " dB, more than 1 dB for "
           + (share > 0.0 && share < 0.1 ? juce::String ("under 0.1") : juce::String (share, 1)) + " % of the time";
}

juce::String SummaryPrinter::describe (const FileJob& job, const std::optional<LoudnessTarget>& loudnessTarget)
{
    const auto& target = job.getTarget();
    const auto& summary = job.getSummary();
    juce::String text;

    // Labels are indented two spaces and padded to 15, and values are padded to 20, so the input
    // and output columns line up.
    const auto column = [] (const juce::String& label) { return "  " + label.paddedRight (' ', 15); };
    const auto field = [] (const juce::String& value) { return value.paddedRight (' ', 20); };

    text << (target.fromStandardInput ? juce::String ("standard input") : target.input.getFileName()) << " -> "
         << RenderPlan::describeOutput (target) << "\n";
    // Any channel count other than 1 is printed as stereo.
    text << column ("format") << target.sampleRate << " Hz, " << (target.channels == 1 ? "mono" : "stereo") << ", "
         << formatDuration ((double) target.length / target.sampleRate);

    if (target.media.has_value())
        text << ", read as " << target.media->codecName
             << (target.media->bitRate > 0 ? " " + juce::String (target.media->bitRate / 1000) + " kb/s" : "");

    // Encoded outputs show their bit rate in kb/s; others show bit depth, with float added at 32
    // bits.
    if (target.encoding.has_value())
        text << ", written as " << target.formatName.toUpperCase() << " at " << target.encoding->bitRate / 1000 << " kb/s\n";
    else
        text << ", written as " << target.bitDepth << "-bit " << (target.bitDepth == 32 ? "float " : "") << target.formatName.toUpperCase()
             << "\n";

    if (job.getDecodeOutcome().problem.isNotEmpty())
        text << column ("note") << "damaged input: " << job.getDecodeOutcome().problem << "; rendered what decodes\n";

    // Each extra clause appears only when the encoder pass lowered the ceiling or some spots, and
    // spot becomes spots above one.
    if (target.encoding.has_value())
        text << column ("note") << "output figures are of the encoded file as decoded"
             << (job.getLoudness().ceilingLoweredDb > 0.0
                     ? "; the limiter's ceiling went " + juce::String (job.getLoudness().ceilingLoweredDb, 2)
                           + " dB lower for the encoder's overshoot"
                     : juce::String())
             << (job.getLoudness().spotsLowered > 0
                     ? "; " + juce::String (job.getLoudness().spotsLowered) + (job.getLoudness().spotsLowered == 1 ? " spot" : " spots")
                           + " where it overshot went lower"
                     : juce::String())
             << "\n";

    if (target.headerLength > target.length)
        text << column ("note") << "the header claims " << formatDuration ((double) target.headerLength / target.sampleRate)
             << " but the file holds " << formatDuration ((double) target.length / target.sampleRate)
             << " (cut short); rendered what it holds\n";

    if (job.ranMonoOnStereo())
        text << column ("note") << "the plug-in refused mono; ran it in stereo with the signal on both channels\n";

    text << column ({}) << field ("input") << "output\n";
    text << column ("peak") << field (formatDb (summary.inputPeakDb, true) + " dBFS") << formatDb (summary.outputPeakDb, true) << " dBFS\n";

    // Spread, range and applied gain exist only with signal above the silence gate; otherwise a
    // single line says so.
    if (summary.hasSignal)
    {
        text << column ("level spread") << field (formatDb (summary.inputSpreadDb(), false) + " dB")
             << field (formatDb (summary.outputSpreadDb(), false) + " dB") << "(10th to 95th percentile of 400 ms RMS)\n";
        text << column ("level range") << field (formatDb (summary.inputLowDb, false) + " to " + formatDb (summary.inputHighDb, false))
             << field (formatDb (summary.outputLowDb, false) + " to " + formatDb (summary.outputHighDb, false)) << "dBFS\n";
        text << column ("gain applied") << formatDb (summary.gainMinDb, true) << " to " << formatDb (summary.gainMaxDb, true)
             << " dB (median " << formatDb (summary.gainMedianDb, true) << " dB)\n";
    }
    else
    {
        text << column ("level spread") << "no signal above " << LevelStatistics::silenceGateDb << " dBFS\n";
    }

    const auto& loudness = job.getLoudness();
    // A side with any sample counted by its NonFiniteCounter prints not measured for every
    // loudness figure on that side.
    const auto inputMeasured = loudness.inputNonFinite.getCount() == 0, outputMeasured = loudness.outputNonFinite.getCount() == 0;
    // Takes a pointer to a Figures member so the four loudness rows share one formatter; the note
    // column is added only when a note is given.
    const auto both =
        [&] (const juce::String& label, double LoudnessMeter::Figures::*value, const juce::String& unit, const juce::String& note)
    {
        const auto input = inputMeasured ? formatDb (loudness.input.*value, false) + " " + unit : juce::String ("not measured");
        const auto output = outputMeasured ? formatDb (loudness.output.*value, false) + " " + unit : juce::String ("not measured");
        text << column (label) << field (input) << (note.isEmpty() ? output : field (output) + note) << "\n";
    };

    both ("loudness", &LoudnessMeter::Figures::integratedLufs, "LUFS", "(integrated, EBU R128)");
    both ("loudness range", &LoudnessMeter::Figures::rangeLu, "LU", {});
    both ("true peak", &LoudnessMeter::Figures::truePeakDbtp, "dBTP", {});
    both ("max short-term", &LoudnessMeter::Figures::maxShortTermLufs, "LUFS", "(3 s)");

    // Writes a warning only for a side with at least one counted sample, locating the first by
    // time and frame.
    const auto describeNonFinite = [&] (const juce::String& side, const NonFiniteCounter& counter)
    {
        if (counter.getCount() > 0)
            text << column ("warning") << "the " << side << " holds " << counter.getCount() << " NaN, infinite or absurdly loud sample"
                 << (counter.getCount() == 1 ? "" : "s") << ", the first at "
                 << formatDuration ((double) counter.getFirstFrame() / target.sampleRate) << " (frame " << counter.getFirstFrame()
                 << "); its loudness cannot be measured\n";
    };

    describeNonFinite ("input", loudness.inputNonFinite);
    describeNonFinite ("output", loudness.outputNonFinite);

    // Relies on the ceiling being set whenever the limiter ran.
    if (loudness.limiter.has_value())
        text << column ("limiter") << describeLimiter (*loudness.limiter, *target.limiterCeilingDbtp) << "\n";

    // Clipping is warned about only below 32 bits, in line with the report's samplesClipped of 0
    // at 32.
    if (summary.samplesOverFullScale > 0 && target.bitDepth < 32)
        text << column ("warning") << summary.samplesOverFullScale
             << (summary.samplesOverFullScale == 1 ? " sample above full scale was" : " samples above full scale were")
             << " clipped; lower --level or write --bit-depth 32\n";

    // Relies on the caller passing the loudness target whenever the job has a target gain.
    if (loudness.targetGain.has_value())
        text << column ("loudness gain") << describeTargetGain (*loudness.targetGain, *loudnessTarget) << "\n";

    const auto speed = job.getSpeed();
    // Below 10x one decimal is kept, and from 10x the figure is rounded to a whole number: 3.46
    // prints 3.5, 27.6 prints 28.
    text << column ("speed") << (speed < 10.0 ? juce::String (speed, 1) : juce::String (juce::roundToInt (speed))) << "x real time\n";

    if (target.plot.has_value())
        text << column ("plot") << target.plot->getFullPathName() << "\n";

    return text;
}
