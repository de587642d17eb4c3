/*
 * Takes an option's value from after its first '=', or else consumes the following argument; it
 * fails when neither is there.
 */
#include "OptionValue.h"

juce::Result readOptionValue (const juce::StringArray& arguments, int& index, const juce::String& name, juce::String& value)
{
    const auto& argument = arguments[index];

    if (argument.containsChar ('='))
        value = argument.fromFirstOccurrenceOf ("=", false, false);
    else if (index + 1 < arguments.size())
        value = arguments[++index];
    else
        return juce::Result::fail ("option " + name + " needs a value");

    return juce::Result::ok();
}
