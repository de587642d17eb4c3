/*
 * Turns kalvoren-live's arguments into LiveOptions one argument at a time and returns at the first
 * failure, and builds the help text. Flags, --state and parameter options are each recognised by
 * the text before any "=". Parameter options come from ParameterScale::all() both when parsing and
 * when listing usage, so each scale shows up in both places.
 */
#include "LiveOptions.h"

#include "OptionValue.h"
#include "ParameterScale.h"

juce::Result LiveOptions::parse (const juce::StringArray& arguments, const juce::File& workingDirectory, LiveOptions& options)
{
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // For "--state=a.xml" the name is "--state"; an argument without "=" is its own name.
        const auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        const bool hasInlineValue = argument.containsChar ('=');

        // The value is read through readOptionValue with this index, which decides how an inline
        // value or a following argument is taken.
        const auto takeValue = [&] (juce::String& value) { return readOptionValue (arguments, i, name, value); };

        const auto flag = [&] (bool& member)
        {
            // Flags reject any inline value, so "--headless=yes" fails.
            if (hasInlineValue)
                return juce::Result::fail ("option " + name + " takes no value");

            member = true;
            return juce::Result::ok();
        };

        juce::Result result = juce::Result::ok();
        juce::String value;

        if (name == "--headless")
            result = flag (options.headless);
        else if (name == "--help" || name == "-h")
            result = flag (options.showHelp);
        else if (name == "--version")
            result = flag (options.showVersion);
        else if (name == "--state")
        {
            result = takeValue (value);

            // A blank or whitespace-only name is refused; other names are resolved against the
            // working directory, so relative paths work.
            if (result.wasOk() && value.trim().isEmpty())
                result = juce::Result::fail ("option --state needs a file name");
            else if (result.wasOk())
                options.stateFile = workingDirectory.getChildFile (value);
        }
        else if (const auto* scale = [&]() -> const ParameterScale*
                 {
                     for (const auto& candidate : ParameterScale::all())
                         if (candidate.getOptionName() == name)
                             return &candidate;
                     return nullptr;
                 }())
        {
            double number = 0.0;
            result = takeValue (value);

            // Each check runs only while the result is still ok, so only the first problem is
            // reported, for example "not a number" before any range check.
            if (result.wasOk() && ! scale->parse (value, number))
                result = juce::Result::fail (name + " " + value + ": not a number");
            else if (result.wasOk() && ! scale->contains (number))
                result = juce::Result::fail (name + " " + value + ": out of range, " + scale->getParameterName() + " goes from "
                                             + scale->format (scale->getMinimum()) + " to " + scale->format (scale->getMaximum()));
            else if (result.wasOk())
                options.parameters.push_back ({ scale->getParameterName(), number, scale->toNormalised (number) });
        }
        else
            result = juce::Result::fail ("unknown argument " + name + " (see --help)");

        // Arguments after a failing one are not examined.
        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

juce::String LiveOptions::getUsage()
{
    juce::String usage (R"(Usage: kalvoren-live [options]

Rides the level of live audio with the Kalvoren plug-in, as a JACK client ("Kalvoren")
or on an ALSA device. Kalvoren never connects its JACK ports itself: connect them with
qpwgraph, jack_connect or pw-link. It remembers the audio device, its JACK connections
and the plug-in's settings, and restores them on start.

Options:
  --headless          run without a window, as a JACK client only (the default
                      without a display); stop with Ctrl+C or SIGTERM
  --state FILE        load a saved plug-in state (as kalvoren-render --save-state
                      writes it)
)");

    for (const auto& scale : ParameterScale::all())
        usage
            << ("  " + scale.getOptionName() + " " + (scale.getUnit() == "%" ? "PCT" : scale.getUnit().toUpperCase())).paddedRight (' ', 22)
            << scale.getParameterName() << ", " << scale.format (scale.getMinimum()) << " to " << scale.format (scale.getMaximum()) << "\n";

    usage << R"(  -h, --help          show this help
  --version           show the version

Settings apply in this order: the remembered ones, --state, then the options.
Exit status: 0 stopped, 1 no audio device or unreadable state, 2 bad command line.
)";
    return usage;
}
