/*
 * Leaves the tick box undrawn, so only the printed background shows.
 */
#include "CustomLookAndFeel_EnableBtn.h"

void CustomLookAndFeel_EnableBtn::drawTickBox (juce::Graphics&, juce::Component&, float, float, float, float, bool, bool, bool, bool) {}
