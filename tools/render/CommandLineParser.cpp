/*
 * Parses the render tool's command line into RenderSettings through one static option table, built
 * once. Each entry holds a long name, an optional short name, a value placeholder, help text and a
 * lambda that writes the parsed value into the settings. parse walks the arguments, sorts them
 * into inputs and options, looks each option up in the table, has readOptionValue fetch its value
 * and calls the lambda. The first error ends parsing and comes back as a Result. getUsage formats
 * the same table, so an option added to it shows in the help too. File names resolve against the
 * working directory given to the constructor.
 */
#include "CommandLineParser.h"

#include "LoudnessTarget.h"
#include "OptionValue.h"
#include "ParameterScale.h"

namespace
{
/** What the plug-in's own parameters do, for the help; their options' names come from
    ParameterScale, their ranges and defaults from the parameter table. */
struct ParameterOption
{
    // A ParameterTable entry; the help reads the default value from it and converts it to units.
    const ParameterInfo& parameter;
    // Opens the option's help line, ahead of the range and the default.
    const char* description;
};

// One entry per plug-in parameter that gets its own option. options() adds them in this order,
// between --sidechain-file and --bypass.
const ParameterOption parameterOptions[] = {
    { ParameterTable::level, "target level" },
    { ParameterTable::sense, "detector threshold" },
    { ParameterTable::amount, "strength of the correction" },
    { ParameterTable::sideChain, "lift by the side-chain" },
};

juce::String plainNumber (double value)
{
    auto text = juce::String (value, 2);
    return text.contains (".") ? text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".") : text;
}

// An option starts with a dash followed by something other than a digit or a point. So --jobs and
// -q are options, while -3, -.5 and a lone - are not, and parse treats them as inputs.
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

// Builds the table on the first call and returns the same vector afterwards, since a
// function-local static is initialised only once. The order of the entries is the order of the
// help text.
const std::vector<CommandLineParser::Option>& CommandLineParser::options()
{
    using Apply = std::function<juce::Result (const CommandLineParser&, const juce::String&, RenderSettings&)>;
    // Makes the lambda for options that only store a path. For example, file("--state",
    // &RenderSettings::stateFile) resolves the value and stores it in settings.stateFile. The name
    // appears in its error messages.
    const auto file = [] (const char* name, std::optional<juce::File> RenderSettings::*member) -> Apply
    {
        return [name, member] (const CommandLineParser& parser, const juce::String& value, RenderSettings& settings)
        { return parser.parseFile (name, value, settings.*member); };
    };
    // Makes the lambda for boolean options. It ignores its value, and parse never passes one,
    // because a flag written with =value is rejected before apply.
    const auto flag = [] (bool RenderSettings::*member) -> Apply
    {
        return [member] (const CommandLineParser&, const juce::String&, RenderSettings& settings)
        {
            settings.*member = true;
            return juce::Result::ok();
        };
    };

    // Captures file and flag by reference. This is enough because the lambda runs at once, and the
    // lambdas they return capture only the name and member pointer, by value.
    static const std::vector<Option> table = [&]
    {
        std::vector<Option> all;
        all.push_back ({ "--output",
                         "-o",
                         "PATH",
                         "output file; a folder for several inputs\n(default: NAME-kalvoren.EXT beside each input)",
                         [] (const CommandLineParser& parser, const juce::String& value, RenderSettings& settings)
                         {
                             // Folder or file is decided from the text alone. -o out/ marks a
                             // folder and -o out a file, whatever exists on disk.
                             settings.outputIsFolder = value.endsWithChar ('/');
                             return parser.parseFile ("--output", value, settings.output);
                         } });
        all.push_back ({ "--sidechain-file",
                         {},
                         "FILE",
                         "side-chain signal (mono or stereo, same sample rate)",
                         file ("--sidechain-file", &RenderSettings::sideChainFile) });

        for (const auto& option : parameterOptions)
        {
            // Dereferenced without a check, so forParameter must find a scale for every parameter
            // listed in parameterOptions.
            const auto scale = *ParameterScale::forParameter (option.parameter.name);
            const auto unit = scale.getUnit();
            // For a scale from 0 to 100 in %, with a table default of 50, this gives "DESCRIPTION,
            // 0 to 100 % (default 50)". The range comes from the scale, and the default comes from
            // the table converted with toUnits.
            const auto help = juce::String (option.description) + ", " + plainNumber (scale.getMinimum()) + " to "
                              + plainNumber (scale.getMaximum()) + " " + unit + " (default "
                              + plainNumber (option.parameter.toUnits (option.parameter.defaultValue)) + ")";
            // A percent unit shows PCT as its placeholder; other units show in capitals, so dB
            // becomes DB.
            all.push_back ({ scale.getOptionName(),
                             {},
                             unit == "%" ? "PCT" : unit.toUpperCase(),
                             help,
                             [scale] (const CommandLineParser&, const juce::String& value, RenderSettings& settings)
                             {
                                 double number = 0.0;

                                 if (auto result = parseNumber (scale.getOptionName(), value, scale, number); result.failed())
                                     return result;

                                 // Stored in the scale's units with false in the last field,
                                 // whereas --param and --bypass store 0-to-1 values with true.
                                 // Each use appends, so a repeated option leaves two entries in
                                 // command-line order.
                                 settings.parameters.push_back ({ scale.getParameterName(), number, false });
                                 return juce::Result::ok();
                             } });
        }

        all.push_back ({ "--bypass",
                         {},
                         {},
                         "switch the plug-in's Enable off",
                         [] (const CommandLineParser&, const juce::String&, RenderSettings& settings)
                         {
                             // Stores exactly what --param Enable=0 would store: the name Enable,
                             // the value 0 and true.
                             settings.parameters.push_back ({ "Enable", 0.0, true });
                             return juce::Result::ok();
                         } });
        all.push_back ({ "--param",
                         {},
                         "NAME=V",
                         "set any parameter of the hosted plug-in to a 0-to-1 value",
                         [] (const CommandLineParser&, const juce::String& value, RenderSettings& settings)
                         { return parseParameter (value, settings); } });
        all.push_back ({ "--state",
                         {},
                         "FILE",
                         "load a saved plug-in state (raw block, .fxp or .fxb)",
                         file ("--state", &RenderSettings::stateFile) });
        all.push_back ({ "--save-state",
                         {},
                         "FILE",
                         "write the plug-in state in effect (values above included)",
                         file ("--save-state", &RenderSettings::saveStateFile) });
        all.push_back ({ "--plot",
                         {},
                         "FILE.png",
                         "draw levels, loudness and gain over time (a folder for\nseveral inputs)",
                         file ("--plot", &RenderSettings::plotFile) });
        all.push_back ({ "--loudness",
                         {},
                         "LUFS",
                         "after the ride, gain and the true-peak limiter to this\nintegrated loudness, "
                             + plainNumber (LoudnessTarget::minimumLufs) + " to " + plainNumber (LoudnessTarget::maximumLufs)
                             + " LUFS (EBU R128)",
                         [] (const CommandLineParser&, const juce::String& value, RenderSettings& settings)
                         {
                             // --loudness and --true-peak share parseLoudness, which checks
                             // against the LoudnessTarget bounds and names that range in its error
                             // message.
                             return parseLoudness ("--loudness",
                                                   value,
                                                   "the loudness target",
                                                   "LUFS",
                                                   LoudnessTarget::minimumLufs,
                                                   LoudnessTarget::maximumLufs,
                                                   settings.loudnessLufs);
                         } });
        all.push_back ({ "--true-peak",
                         {},
                         "DBTP",
                         "true-peak ceiling, " + plainNumber (LoudnessTarget::minimumCeilingDbtp) + " to "
                             + plainNumber (LoudnessTarget::maximumCeilingDbtp) + " dBTP (default "
                             + plainNumber (LoudnessTarget::defaultCeilingDbtp) + ")",
                         [] (const CommandLineParser&, const juce::String& value, RenderSettings& settings)
                         {
                             return parseLoudness ("--true-peak",
                                                   value,
                                                   "the true-peak ceiling",
                                                   "dBTP",
                                                   LoudnessTarget::minimumCeilingDbtp,
                                                   LoudnessTarget::maximumCeilingDbtp,
                                                   settings.truePeakCeilingDbtp);
                         } });
        all.push_back ({ "--target",
                         {},
                         "NAME",
                         "ebu (-23 LUFS, -1 dBTP), podcast (-16, -1) or\nstreaming (-14, -1); --loudness and --true-peak override",
                         [] (const CommandLineParser&, const juce::String& value, RenderSettings& settings)
                         {
                             // Only the preset's name is kept. --loudness and --true-peak fill
                             // their own separate fields.
                             const auto* preset = LoudnessTarget::findPreset (value.trim());

                             if (preset == nullptr)
                                 return juce::Result::fail ("--target " + value + ": use ebu, podcast or streaming");

                             settings.loudnessPreset = preset->name;
                             return juce::Result::ok();
                         } });
        all.push_back (
            { "--limiter",
              {},
              "on|off",
              "true-peak limiter at the ceiling; on by default with a\nloudness target and for 16- and 24-bit outputs; off: one\ngain that stops short at the ceiling, outputs may clip",
              [] (const CommandLineParser&, const juce::String& value, RenderSettings& settings)
              {
                  // Case and surrounding spaces are ignored, so " ON " is accepted. If --limiter
                  // is never given, limiter stays empty, and parse reads that as on.
                  const auto choice = value.trim().toLowerCase();

                  if (choice != "on" && choice != "off")
                      return juce::Result::fail ("--limiter " + value + ": use on or off");

                  settings.limiter = choice == "on";
                  return juce::Result::ok();
              } });
        all.push_back ({ "--report",
                         {},
                         "FILE.json",
                         "write a JSON report of the run: settings, figures, errors",
                         file ("--report", &RenderSettings::reportFile) });
        all.push_back ({ "--plugin",
                         {},
                         "PATH",
                         "host another VST2 plug-in (.so) instead of Kalvoren.so",
                         file ("--plugin", &RenderSettings::pluginFile) });
        all.push_back ({ "--format",
                         {},
                         "wav|flac",
                         "output format (default: from the output name, else as input)",
                         [] (const CommandLineParser&, const juce::String& value, RenderSettings& settings)
                         {
                             // Trimmed and lowered first, so FLAC and " flac" both store flac.
                             settings.format = value.trim().toLowerCase();

                             if (settings.format != "wav" && settings.format != "flac")
                                 return juce::Result::fail ("--format " + value + ": use wav or flac");

                             return juce::Result::ok();
                         } });
        all.push_back ({ "--bit-depth",
                         {},
                         "N",
                         "16, 24 or 32 (float WAV); default: the input's",
                         [] (const CommandLineParser&, const juce::String& value, RenderSettings& settings)
                         {
                             // The 8-to-32 bound first rejects text and values such as 64 with the
                             // range message. The second check then narrows to the three depths,
                             // so 20 passes the first check and fails the second.
                             if (auto result = parseInteger ("--bit-depth", value, 8, 32, settings.bitDepth); result.failed())
                                 return result;

                             if (settings.bitDepth != 16 && settings.bitDepth != 24 && settings.bitDepth != 32)
                                 return juce::Result::fail ("--bit-depth " + value + ": use 16, 24 or 32 (32 is floating point)");

                             return juce::Result::ok();
                         } });
        // Only digits pass parseInteger, so a block size such as 512.5 or +512 fails as not a
        // whole number.
        all.push_back ({ "--block-size",
                         {},
                         "N",
                         "samples per processing block, 16 to 65536 (default 512)",
                         [] (const CommandLineParser&, const juce::String& value, RenderSettings& settings)
                         { return parseInteger ("--block-size", value, 16, 65536, settings.blockSize); } });
        all.push_back ({ "--jobs",
                         "-j",
                         "N",
                         "files rendered at once, 1 to 256 (default: one per core)",
                         [] (const CommandLineParser&, const juce::String& value, RenderSettings& settings)
                         { return parseInteger ("--jobs", value, 1, 256, settings.jobs); } });
        // These four are flags: no placeholder, so parse applies them without reading a value.
        all.push_back ({ "--force", "-f", {}, "replace existing outputs", flag (&RenderSettings::force) });
        all.push_back ({ "--quiet", "-q", {}, "print errors only", flag (&RenderSettings::quiet) });
        all.push_back ({ "--help", "-h", {}, "show this help", flag (&RenderSettings::showHelp) });
        all.push_back ({ "--version", {}, {}, "show the version", flag (&RenderSettings::showVersion) });
        return all;
    }();

    return table;
}

// Matches the long name, or the short name when the option has one. The emptiness check stops an
// empty name from matching options that have no short name. Returns a pointer into the static
// table, which stays valid for the rest of the program.
const CommandLineParser::Option* CommandLineParser::findOption (const juce::String& name)
{
    for (const auto& option : options())
        if (name == option.name || (option.shortName.isNotEmpty() && name == option.shortName))
            return &option;

    return nullptr;
}

// Arguments are handled left to right, and the first failure returns at once, leaving settings
// partly filled. The checks that involve several options run only after every argument has been
// read.
juce::Result CommandLineParser::parse (const juce::StringArray& arguments, RenderSettings& settings) const
{
    // Set by a bare --, after which every argument is an input: -- -take1.wav adds the file
    // -take1.wav.
    bool onlyInputsFollow = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (onlyInputsFollow || ! looksLikeOption (argument))
        {
            if (argument.isEmpty())
                return juce::Result::fail ("an input file name is empty");

            // Input paths resolve against the working directory, and inputs keep their
            // command-line order.
            settings.inputs.add (workingDirectory.getChildFile (argument));
            continue;
        }

        // Checked only after looksLikeOption, because -- starts with a dash followed by another
        // dash and so looks like an option.
        if (argument == "--")
        {
            onlyInputsFollow = true;
            continue;
        }

        // The name is the text before any =, so --jobs=4 looks up --jobs, and -j=4 finds the same
        // entry through its short name.
        const auto* option = findOption (argument.upToFirstOccurrenceOf ("=", false, false));
        const bool hasInlineValue = argument.containsChar ('=');

        if (option == nullptr)
            return juce::Result::fail ("unknown option " + argument.upToFirstOccurrenceOf ("=", false, false) + " (see --help)");

        // Errors use the long name even when the short one was typed, so a bad -j value is
        // reported under --jobs.
        const juce::String name (option->name);

        if (option->valueName.isEmpty())
        {
            if (hasInlineValue)
                return juce::Result::fail ("option " + name + " takes no value");

            if (auto result = option->apply (*this, {}, settings); result.failed())
                return result;

            continue;
        }

        juce::String value;

        // readOptionValue receives the whole argument list and the current position, together with
        // the long name for its messages.
        if (auto result = readOptionValue (arguments, i, name, value); result.failed())
            return result;

        // apply can still reject the value; for example, --jobs 0 is outside 1 to 256.
        if (auto result = option->apply (*this, value, settings); result.failed())
            return result;
    }

    // Help and version skip the checks below, so --help given alone, without inputs, succeeds.
    if (settings.showHelp || settings.showVersion)
        return juce::Result::ok();

    // Rejects a ceiling that nothing would use: --true-peak with --limiter off and neither
    // --loudness nor --target. When --limiter is absent, value_or(true) counts it as on, so
    // --true-peak alone passes.
    if (settings.truePeakCeilingDbtp.has_value() && ! settings.limiter.value_or (true) && ! settings.loudnessLufs.has_value()
        && settings.loudnessPreset.isEmpty())
        return juce::Result::fail (
            "--true-peak is the ceiling of the limiter or of a loudness target; with --limiter off give --loudness or --target too");

    // The only command without inputs is one that saves a state file, such as --save-state s.fxp
    // alone.
    if (settings.inputs.isEmpty() && ! settings.saveStateFile.has_value())
        return juce::Result::fail ("no input file given (see --help)");

    return juce::Result::ok();
}

// A blank or whitespace-only name fails, but a non-blank value is used untrimmed, so " a.wav"
// keeps its leading space. An absolute path is taken as it is; a relative one joins the working
// directory.
juce::Result CommandLineParser::parseFile (const juce::String& name, const juce::String& value, std::optional<juce::File>& file) const
{
    if (value.trim().isEmpty())
        return juce::Result::fail ("option " + name + " needs a file name");

    file = workingDirectory.getChildFile (value);
    return juce::Result::ok();
}

// Only digits pass, so signs, decimals and inner spaces fail as not a whole number, while leading
// zeros are accepted, so 007 reads as 7. Nine digits at most keeps getIntValue within int. result
// is assigned before the range check, so on a range failure it holds the rejected number.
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

// The scale both parses the text and checks its range. The range message formats the bounds with
// the scale's own format.
juce::Result
    CommandLineParser::parseNumber (const juce::String& name, const juce::String& value, const ParameterScale& scale, double& result)
{
    if (! scale.parse (value, result))
        return juce::Result::fail (name + " " + value + ": not a number");

    if (! scale.contains (result))
        return juce::Result::fail (name + " " + value + ": out of range, " + scale.getParameterName() + " goes from "
                                   + scale.format (scale.getMinimum()) + " to " + scale.format (scale.getMaximum()));

    return juce::Result::ok();
}

// Builds a throwaway ParameterScale so that loudness values share parsing and error messages with
// the plug-in parameters. result is assigned rather than appended, so a repeated option keeps its
// last value, and it stays untouched on failure.
juce::Result CommandLineParser::parseLoudness (const juce::String& name,
                                               const juce::String& value,
                                               const juce::String& what,
                                               const juce::String& unit,
                                               double minimum,
                                               double maximum,
                                               std::optional<double>& result)
{
    const ParameterScale scale (name, what, unit, minimum, maximum);
    double number = 0.0;

    if (auto parsed = parseNumber (name, value, scale, number); parsed.failed())
        return parsed;

    result = number;
    return juce::Result::ok();
}

// Splits at the first =, so A=B=1 gives the name A and the number text B=1, which then fails as a
// number. The name is stored as given, without checking it against the plug-in.
juce::Result CommandLineParser::parseParameter (const juce::String& value, RenderSettings& settings)
{
    const auto parameterName = value.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto numberText = value.fromFirstOccurrenceOf ("=", false, false).trim();
    // A 0-to-1 scale used only to parse the number and check its range.
    const ParameterScale normalised ("--param", parameterName, {}, 0.0, 1.0);
    double number = 0.0;

    if (parameterName.isEmpty() || ! value.containsChar ('='))
        return juce::Result::fail ("--param " + value + ": use NAME=VALUE, for example --param Level=0.75");

    if (! normalised.parse (numberText, number) || ! normalised.contains (number))
        return juce::Result::fail ("--param " + value + ": the value must be a number from 0 to 1");

    settings.parameters.push_back ({ parameterName, number, true });
    return juce::Result::ok();
}

juce::String CommandLineParser::getUsage()
{
    // Labels are padded to this column and need two spaces before the help. A 27-character label
    // such as "      --sidechain-file FILE" therefore puts its help on the next line, while "  -o,
    // --output PATH" (19) fits.
    constexpr int helpColumn = 26;
    juce::String usage (R"(Usage: kalvoren-render [options] INPUT... [-o OUTPUT]

Rides the level of audio files through the Kalvoren VST2 plug-in.
Inputs: WAV, AIFF, FLAC or Ogg Vorbis, mono or stereo. Outputs: WAV or FLAC.

Options:
)");

    for (const auto& option : options())
    {
        // Options with a short name start with "  -o, " and the rest with six spaces, so all long
        // names line up in one column.
        auto label = juce::String (option.shortName.isNotEmpty() ? "  " + option.shortName + ", " : juce::String ("      ")) + option.name;

        if (option.valueName.isNotEmpty())
            label << " " << option.valueName;

        const auto lines = juce::StringArray::fromLines (option.help);
        const auto indent = juce::String::repeatedString (" ", helpColumn);

        // A label too long for its column gets a line of its own.
        usage << (label.length() + 2 <= helpColumn ? label.paddedRight (' ', helpColumn) : label + "\n" + indent) << lines[0] << "\n";

        // Help lines after the first are indented to the help column.
        for (int i = 1; i < lines.size(); ++i)
            usage << indent << lines[i] << "\n";
    }

    usage << R"(
Settings apply in this order: --state, then the options, so options override the state.
Each file's summary shows its peak, level spread, integrated loudness (LUFS), loudness
range (LU), true peak (dBTP) and maximum short-term loudness, before and after.
Exit status: 0 done, 1 a file failed, 2 bad command line or input, 130 interrupted.)";
    return usage;
}
