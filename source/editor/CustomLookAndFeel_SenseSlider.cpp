#include "CustomLookAndFeel_SenseSlider.h"

CustomLookAndFeel_SenseSlider::CustomLookAndFeel_SenseSlider()
    : CustomLookAndFeel_Knob (ScaledArtwork::Asset::senseKnob, 22.5f, 22.81f)
{
}
