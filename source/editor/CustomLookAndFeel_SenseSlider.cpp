/*
 * Passes the senseKnob cap and its pivot, (22.5, 22.81), to CustomLookAndFeel.
 */
#include "CustomLookAndFeel_SenseSlider.h"

CustomLookAndFeel_SenseSlider::CustomLookAndFeel_SenseSlider()
    : CustomLookAndFeel (ScaledArtwork::Asset::senseKnob, 22.5f, 22.81f)
{
}
