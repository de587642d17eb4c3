#pragma once

#include <juce_core/juce_core.h>

/** The value of the option at arguments[index], which is called name in messages: the text
    after its '=' ("--level=-3"), or else the next argument, which index then moves to. */
juce::Result readOptionValue (const juce::StringArray& arguments, int& index, const juce::String& name, juce::String& value);
