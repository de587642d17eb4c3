#pragma once

#include "CustomLookAndFeel.h"

/** Draws the Amount knob as the amountKnob cap turned about its pivot. */
class CustomLookAndFeel_AmountSlider : public CustomLookAndFeel
{
public:
    CustomLookAndFeel_AmountSlider();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel_AmountSlider)
};
