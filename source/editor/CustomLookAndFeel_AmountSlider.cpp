#include "CustomLookAndFeel_AmountSlider.h"

#include "KalvorenAssets.h"

CustomLookAndFeel_AmountSlider::CustomLookAndFeel_AmountSlider()
    : CustomLookAndFeel_Knob (BinaryData::amountKnob_png, BinaryData::amountKnob_pngSize, 22.5f, 22.81f)
{
}
