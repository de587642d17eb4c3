/*
 * Passes the sideChainKnob cap and its pivot, (22.3, 22.81), to CustomLookAndFeel.
 */
#include "CustomLookAndFeel_SideChainSlider.h"

CustomLookAndFeel_SideChainSlider::CustomLookAndFeel_SideChainSlider()
    : CustomLookAndFeel (ScaledArtwork::Asset::sideChainKnob, 22.3f, 22.81f)
{
}
