/*
 * Passes the amountKnob cap and its pivot, (22.5, 22.81), to CustomLookAndFeel.
 */
#include "CustomLookAndFeel_AmountSlider.h"

CustomLookAndFeel_AmountSlider::CustomLookAndFeel_AmountSlider()
    : CustomLookAndFeel (ScaledArtwork::Asset::amountKnob, 22.5f, 22.81f)
{
}
