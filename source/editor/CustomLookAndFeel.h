#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ScaledArtwork.h"

#include <optional>

/**
    Common base of the look-and-feels that turn the editor's sliders and Enable toggle into
    bitmap artwork. It sets no colours and no fonts of its own.

    It draws the knobs: a look made with a knob cap draws a rotary slider as that cap turned
    about its pivot, 300 degrees of sweep, upright at the centre of the range and clockwise as
    the value rises. The knobs' own classes only name their cap and pivot.
*/
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel();

    void drawRotarySlider (juce::Graphics&,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPosProportional,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider&) override;

protected:
    /** A knob's look: the cap is one of the embedded images, the pivot in the knob's own pixels. */
    CustomLookAndFeel (ScaledArtwork::Asset knobCap, float pivotX, float pivotY);

private:
    struct Knob
    {
        ScaledArtwork::Asset cap;
        float pivotX, pivotY;
    };

    const std::optional<Knob> knob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};
