#include "CommandLineParser.h"

#include "LoudnessTarget.h"
#include "ParameterScale.h"

namespace
{
const juce::StringArray valueOptions { "--output", "--sidechain-file", "--level", "--sense", "--amount", "--sidechain", "--param", "--state", "--save-state", "--plugin", "--plot", "--loudness", "--true-peak", "--target", "--limiter", "--report", "--format", "--bit-depth", "--block-size", "--jobs" };
const juce::StringArray flagOptions { "--bypass", "--force", "--quiet", "--help", "--version" };

juce::String longName (const juce::String& name)
{
    static const juce::StringPairArray shortNames = []
    {
        juce::StringPairArray names;
        names.set ("-o", "--output");
        names.set ("-j", "--jobs");
        names.set ("-f", "--force");
        names.set ("-q", "--quiet");
        names.set ("-h", "--help");
        return names;
    }();

    return shortNames.containsKey (name) ? shortNames[name] : name;
}

bool looksLikeOption (const juce::String& argument)
{
    // "-3" is a value, not an option.
    return argument.startsWith ("-") && argument.length() > 1 && ! juce::CharacterFunctions::isDigit (argument[1]) && argument[1] != '.';
}
} // namespace

CommandLineParser::CommandLineParser (juce::File workingDirectoryToUse)
    : workingDirectory (std::move (workingDirectoryToUse))
{
}

bool CommandLineParser::takesValue (const juce::String& name)
{
    return valueOptions.contains (name);
}

juce::Result CommandLineParser::parse (const juce::StringArray& arguments, RenderSettings& settings) const
{
    bool onlyInputsFollow = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (onlyInputsFollow || ! looksLikeOption (argument))
        {
            if (argument.isEmpty())
                return juce::Result::fail ("an input file name is empty");

            settings.inputs.add (workingDirectory.getChildFile (argument));
            continue;
        }

        if (argument == "--")
        {
            onlyInputsFollow = true;
            continue;
        }

        auto name = longName (argument.upToFirstOccurrenceOf ("=", false, false));
        const bool hasInlineValue = argument.containsChar ('=');

        if (! takesValue (name) && ! flagOptions.contains (name))
            return juce::Result::fail ("unknown option " + name + " (see --help)");

        if (flagOptions.contains (name))
        {
            if (hasInlineValue)
                return juce::Result::fail ("option " + name + " takes no value");

            if (auto result = parseOption (name, {}, settings); result.failed())
                return result;

            continue;
        }

        juce::String value;

        if (hasInlineValue)
            value = argument.fromFirstOccurrenceOf ("=", false, false);
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
            return juce::Result::fail ("option " + name + " needs a value");

        if (auto result = parseOption (name, value, settings); result.failed())
            return result;
    }

    if (settings.showHelp || settings.showVersion)
        return juce::Result::ok();

    if (settings.truePeakCeilingDbtp.has_value() && ! settings.limiter.value_or (true) && ! settings.loudnessLufs.has_value() && settings.loudnessPreset.isEmpty())
        return juce::Result::fail ("--true-peak is the ceiling of the limiter or of a loudness target; with --limiter off give --loudness or --target too");

    if (settings.inputs.isEmpty() && ! settings.saveStateFile.has_value())
        return juce::Result::fail ("no input file given (see --help)");

    return juce::Result::ok();
}

juce::Result CommandLineParser::parseFile (const juce::String& name, const juce::String& value, std::optional<juce::File>& file) const
{
    if (value.trim().isEmpty())
        return juce::Result::fail ("option " + name + " needs a file name");

    file = workingDirectory.getChildFile (value);
    return juce::Result::ok();
}

juce::Result CommandLineParser::parseInteger (const juce::String& name, const juce::String& value, int minimum, int maximum, int& result)
{
    const auto text = value.trim();

    if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 9)
        return juce::Result::fail (name + " " + value + ": not a whole number");

    result = text.getIntValue();

    if (result < minimum || result > maximum)
        return juce::Result::fail (name + " " + value + ": out of range, use " + juce::String (minimum) + " to " + juce::String (maximum));

    return juce::Result::ok();
}

juce::Result CommandLineParser::parseNumber (const juce::String& name, const juce::String& value, const ParameterScale& scale, double& result)
{
    if (! scale.parse (value, result))
        return juce::Result::fail (name + " " + value + ": not a number");

    if (! scale.contains (result))
        return juce::Result::fail (name + " " + value + ": out of range, " + scale.getParameterName() + " goes from " + scale.format (scale.getMinimum()) + " to " + scale.format (scale.getMaximum()));

    return juce::Result::ok();
}

juce::Result CommandLineParser::parseOption (const juce::String& name, const juce::String& value, RenderSettings& settings) const
{
    for (const auto& scale : ParameterScale::all())
    {
        if (scale.getOptionName() != name)
            continue;

        double number = 0.0;

        if (auto result = parseNumber (name, value, scale, number); result.failed())
            return result;

        settings.parameters.push_back ({ scale.getParameterName(), number, false });
        return juce::Result::ok();
    }

    if (name == "--loudness" || name == "--true-peak")
    {
        const bool isLoudness = name == "--loudness";
        const ParameterScale scale = isLoudness ? ParameterScale (name, "the loudness target", "LUFS", LoudnessTarget::minimumLufs, LoudnessTarget::maximumLufs)
                                                : ParameterScale (name, "the true-peak ceiling", "dBTP", LoudnessTarget::minimumCeilingDbtp, LoudnessTarget::maximumCeilingDbtp);
        double number = 0.0;

        if (auto result = parseNumber (name, value, scale, number); result.failed())
            return result;

        (isLoudness ? settings.loudnessLufs : settings.truePeakCeilingDbtp) = number;
        return juce::Result::ok();
    }

    if (name == "--param")
    {
        const auto parameterName = value.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto numberText = value.fromFirstOccurrenceOf ("=", false, false).trim();
        const ParameterScale normalised ("--param", parameterName, {}, 0.0, 1.0);
        double number = 0.0;

        if (parameterName.isEmpty() || ! value.containsChar ('='))
            return juce::Result::fail ("--param " + value + ": use NAME=VALUE, for example --param Level=0.75");

        if (! normalised.parse (numberText, number) || ! normalised.contains (number))
            return juce::Result::fail ("--param " + value + ": the value must be a number from 0 to 1");

        settings.parameters.push_back ({ parameterName, number, true });
        return juce::Result::ok();
    }

    if (name == "--bypass")
        settings.parameters.push_back ({ "Enable", 0.0, true });
    else if (name == "--force")
        settings.force = true;
    else if (name == "--quiet")
        settings.quiet = true;
    else if (name == "--help")
        settings.showHelp = true;
    else if (name == "--version")
        settings.showVersion = true;
    else if (name == "--output")
    {
        settings.outputIsFolder = value.endsWithChar ('/');
        return parseFile (name, value, settings.output);
    }
    else if (name == "--sidechain-file")
        return parseFile (name, value, settings.sideChainFile);
    else if (name == "--state")
        return parseFile (name, value, settings.stateFile);
    else if (name == "--save-state")
        return parseFile (name, value, settings.saveStateFile);
    else if (name == "--plugin")
        return parseFile (name, value, settings.pluginFile);
    else if (name == "--plot")
        return parseFile (name, value, settings.plotFile);
    else if (name == "--report")
        return parseFile (name, value, settings.reportFile);
    else if (name == "--target")
    {
        const auto* preset = LoudnessTarget::findPreset (value.trim());

        if (preset == nullptr)
            return juce::Result::fail ("--target " + value + ": use ebu, podcast or streaming");

        settings.loudnessPreset = preset->name;
    }
    else if (name == "--limiter")
    {
        const auto choice = value.trim().toLowerCase();

        if (choice != "on" && choice != "off")
            return juce::Result::fail ("--limiter " + value + ": use on or off");

        settings.limiter = choice == "on";
    }
    else if (name == "--format")
    {
        settings.format = value.trim().toLowerCase();

        if (settings.format != "wav" && settings.format != "flac")
            return juce::Result::fail ("--format " + value + ": use wav or flac");
    }
    else if (name == "--bit-depth")
    {
        if (auto result = parseInteger (name, value, 8, 32, settings.bitDepth); result.failed())
            return result;

        if (settings.bitDepth != 16 && settings.bitDepth != 24 && settings.bitDepth != 32)
            return juce::Result::fail ("--bit-depth " + value + ": use 16, 24 or 32 (32 is floating point)");
    }
    else if (name == "--block-size")
        return parseInteger (name, value, 16, 65536, settings.blockSize);
    else if (name == "--jobs")
        return parseInteger (name, value, 1, 256, settings.jobs);

    return juce::Result::ok();
}

juce::String CommandLineParser::getUsage()
{
    return R"(Usage: kalvoren-render [options] INPUT... [-o OUTPUT]

Rides the level of audio files through the Kalvoren VST2 plug-in.
Inputs: WAV, AIFF, FLAC or Ogg Vorbis, mono or stereo. Outputs: WAV or FLAC.

Options:
  -o, --output PATH       output file; a folder for several inputs
                          (default: NAME-kalvoren.EXT beside each input)
      --sidechain-file FILE
                          side-chain signal (mono or stereo, same sample rate)
      --level DB          target level, -12 to 0 dB (plug-in default -6)
      --sense DB          detector threshold, -60 to -30 dB (default -60)
      --amount PCT        strength of the correction, 0 to 100 % (default 100)
      --sidechain PCT     lift by the side-chain, 0 to 100 % (default 0)
      --bypass            switch the plug-in's Enable off
      --param NAME=V      set any parameter of the hosted plug-in to a 0-to-1 value
      --state FILE        load a saved plug-in state (raw block, .fxp or .fxb)
      --save-state FILE   write the plug-in state in effect (values above included)
      --plot FILE.png     draw levels, loudness and gain over time (a folder for
                          several inputs)
      --loudness LUFS     after the ride, gain and the true-peak limiter to this
                          integrated loudness, -60 to -5 LUFS (EBU R128)
      --true-peak DBTP    true-peak ceiling, -20 to 0 dBTP (default -1)
      --target NAME       ebu (-23 LUFS, -1 dBTP), podcast (-16, -1) or
                          streaming (-14, -1); --loudness and --true-peak override
      --limiter on|off    true-peak limiter at the ceiling; on by default with a
                          loudness target and for 16- and 24-bit outputs; off: one
                          gain that stops short at the ceiling, outputs may clip
      --report FILE.json  write a JSON report of the run: settings, figures, errors
      --plugin PATH       host another VST2 plug-in (.so) instead of Kalvoren.so
      --format wav|flac   output format (default: from the output name, else as input)
      --bit-depth N       16, 24 or 32 (float WAV); default: the input's
      --block-size N      samples per processing block, 16 to 65536 (default 512)
  -j, --jobs N            files rendered at once, 1 to 256 (default: one per core)
  -f, --force             replace existing outputs
  -q, --quiet             print errors only
  -h, --help              show this help
      --version           show the version

Settings apply in this order: --state, then the options, so options override the state.
Each file's summary shows its peak, level spread, integrated loudness (LUFS), loudness
range (LU), true peak (dBTP) and maximum short-term loudness, before and after.
Exit status: 0 done, 1 a file failed, 2 bad command line or input, 130 interrupted.)";
}
