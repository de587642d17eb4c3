/*
 * Paints the notice badge from shapes alone and ignores the button's image, position and opacity
 * arguments.
 */
#include "CustomLookAndFeel_NoticationBtn.h"

void CustomLookAndFeel_NoticationBtn::drawImageButton (juce::Graphics& g,
                                                       juce::Image*,
                                                       int,
                                                       int,
                                                       int,
                                                       int,
                                                       const juce::Colour&,
                                                       float,
                                                       juce::ImageButton&)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    g.setColour (juce::Colour (0xffff0000));
    // This is a 24 x 24 disc, the size of the notice button's bounds. The two white rectangles
    // inside form the bar and dot of the mark, centred across x 10 to 14.
    g.fillEllipse (0.0f, 0.0f, 24.0f, 24.0f);

    g.setColour (juce::Colour (0xffffffff));
    g.fillRect (10, 4, 4, 10);
    g.fillRect (10, 17, 4, 4);
}
