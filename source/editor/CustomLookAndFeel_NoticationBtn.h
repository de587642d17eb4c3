#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws the update notice as a red badge with a white exclamation mark, the same in every state. */
class CustomLookAndFeel_NoticationBtn : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel_NoticationBtn() = default;

    void drawImageButton (juce::Graphics&,
                          juce::Image*,
                          int imageX,
                          int imageY,
                          int imageW,
                          int imageH,
                          const juce::Colour& overlayColour,
                          float imageOpacity,
                          juce::ImageButton&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel_NoticationBtn)
};
