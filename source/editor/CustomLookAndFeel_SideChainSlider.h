#pragma once

#include "CustomLookAndFeel.h"

/** Draws the Side Chain knob as the sideChainKnob cap turned about its pivot. */
class CustomLookAndFeel_SideChainSlider : public CustomLookAndFeel
{
public:
    CustomLookAndFeel_SideChainSlider();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel_SideChainSlider)
};
