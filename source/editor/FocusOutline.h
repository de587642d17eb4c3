#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    The outline drawn around whichever of the face's controls holds keyboard focus, painted
    by the face over its children. Nothing is drawn while no control has focus, so the face
    looks exactly as before until the keyboard is used. It is drawn in window pixels, so every
    zoom magnifies it with the face.
*/
class FocusOutline : private juce::FocusChangeListener
{
public:
    /** Outlines the face's children in `controls`, and repaints the face when focus moves. */
    FocusOutline (juce::Component& face, std::vector<juce::Component*> controls);
    ~FocusOutline() override;

    /** The control the outline is drawn around now, if any. */
    juce::Component* getOutlinedControl() const;

    /** Draws the outline, in the face's coordinates. */
    void paint (juce::Graphics&) const;

private:
    void globalFocusChanged (juce::Component*) override;

    juce::Component& face;
    const std::vector<juce::Component*> controls;

    JUCE_DECLARE_NON_COPYABLE (FocusOutline)
};
