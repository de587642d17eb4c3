#pragma once

#include "CustomLookAndFeel.h"

/** Draws the Sense knob as the senseKnob cap turned about its pivot. */
class CustomLookAndFeel_SenseSlider : public CustomLookAndFeel
{
public:
    CustomLookAndFeel_SenseSlider();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel_SenseSlider)
};
