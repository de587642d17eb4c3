#include "CustomLookAndFeel_SideChainSlider.h"

#include "KalvorenAssets.h"

CustomLookAndFeel_SideChainSlider::CustomLookAndFeel_SideChainSlider()
    : CustomLookAndFeel_Knob (BinaryData::sideChainKnob_png, BinaryData::sideChainKnob_pngSize, 22.3f, 22.81f)
{
}
