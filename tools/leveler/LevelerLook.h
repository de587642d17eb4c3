#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The plug-in's look for the window: its dark chassis and recessed panels, orange accents
    and light labels, and its focus ring colour. */
class LevelerLook : public juce::LookAndFeel_V4
{
public:
    static inline const juce::Colour chassis { 0xff323336 }, panel { 0xff18191b }, orange { 0xffff8c1a }, label { 0xffe6e6e0 },
        dimLabel { 0xff999ba1 }, failure { 0xffff5a4a }, focus { 0xff59c7ff };

    LevelerLook();

    /** The plug-in's logo, from its own artwork, at the screen's resolution. */
    static void drawLogo (juce::Graphics&, juce::Rectangle<int> area);

    static juce::Rectangle<int> logoSize();

    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress, const juce::String& text) override;
};
