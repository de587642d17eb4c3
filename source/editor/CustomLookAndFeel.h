#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Common base of the look-and-feels that turn the editor's sliders and Enable toggle
    into bitmap artwork. It sets no colours and no fonts of its own.
*/
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};
