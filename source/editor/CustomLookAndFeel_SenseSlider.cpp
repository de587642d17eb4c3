#include "CustomLookAndFeel_SenseSlider.h"

#include "KalvorenAssets.h"

CustomLookAndFeel_SenseSlider::CustomLookAndFeel_SenseSlider()
    : CustomLookAndFeel_Knob (BinaryData::senseKnob_png, BinaryData::senseKnob_pngSize, 22.5f, 22.81f)
{
}
