#include "FocusOutline.h"

namespace
{
// Two window pixels of light blue with a dark edge on each side, which stand out on the
// dark panels and on the lit orange value boxes alike.
constexpr float lineWidth = 2.0f;
constexpr float gap = 2.0f;
constexpr float cornerRadius = 4.0f;
const juce::Colour lineColour (0xff59c7ff);
const juce::Colour edgeColour (0xff000000);
} // namespace

FocusOutline::FocusOutline (juce::Component& faceToPaint, std::vector<juce::Component*> controlsToOutline)
    : face (faceToPaint)
    , controls (std::move (controlsToOutline))
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusOutline::~FocusOutline() { juce::Desktop::getInstance().removeFocusChangeListener (this); }

juce::Component* FocusOutline::getOutlinedControl() const
{
    for (auto* control : controls)
        if (control->hasKeyboardFocus (false) && control->isVisible())
            return control;

    return nullptr;
}

void FocusOutline::paint (juce::Graphics& g) const
{
    if (auto* control = getOutlinedControl())
    {
        const auto area = control->getBoundsInParent().toFloat().expanded (gap + lineWidth / 2.0f);
        g.setColour (edgeColour);
        g.drawRoundedRectangle (area, cornerRadius, lineWidth + 2.0f);
        g.setColour (lineColour);
        g.drawRoundedRectangle (area, cornerRadius, lineWidth);
    }
}

void FocusOutline::globalFocusChanged (juce::Component*)
{
    // The old outline and the new one both need painting; the face is small enough to repaint whole.
    face.repaint();
}
