#pragma once

#include "CustomLookAndFeel.h"

/**
    Makes the Enable toggle an invisible click area over the power button printed on the
    background; the lit or unlit look comes from the editor's choice of background.
*/
class CustomLookAndFeel_EnableBtn : public CustomLookAndFeel
{
public:
    CustomLookAndFeel_EnableBtn() = default;

    void drawTickBox (juce::Graphics&,
                      juce::Component&,
                      float x,
                      float y,
                      float w,
                      float h,
                      bool ticked,
                      bool isEnabled,
                      bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel_EnableBtn)
};
