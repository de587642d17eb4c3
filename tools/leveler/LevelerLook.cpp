/*
 * Builds the window's look from JUCE's dark colour scheme, overriding scheme entries and
 * per-widget colours with the palette declared in the class. The logo is drawn from the plug-in's
 * artwork by handing ScaledArtwork the logo's rectangle on the face, and the progress bar is
 * redrawn as a rounded recessed panel with an orange fill.
 */
#include "LevelerLook.h"

#include "ScaledArtwork.h"

namespace
{
// The logo's place on the plug-in's face, in window pixels.
const juce::Rectangle<int> logoOnFace { 73, 17, 169, 48 };
} // namespace

LevelerLook::LevelerLook()
{
    auto scheme = getDarkColourScheme();
    scheme.setUIColour (ColourScheme::windowBackground, chassis);
    scheme.setUIColour (ColourScheme::widgetBackground, panel);
    scheme.setUIColour (ColourScheme::menuBackground, panel);
    scheme.setUIColour (ColourScheme::outline, dimLabel.withAlpha (0.4f));
    scheme.setUIColour (ColourScheme::defaultText, label);
    scheme.setUIColour (ColourScheme::defaultFill, orange);
    scheme.setUIColour (ColourScheme::highlightedText, juce::Colours::black);
    scheme.setUIColour (ColourScheme::highlightedFill, orange);
    scheme.setUIColour (ColourScheme::menuText, label);
    setColourScheme (scheme);

    setColour (juce::TextButton::buttonColourId, panel);
    setColour (juce::TextButton::buttonOnColourId, orange);
    setColour (juce::TextButton::textColourOffId, label);
    setColour (juce::Slider::thumbColourId, orange);
    setColour (juce::Slider::trackColourId, orange.withAlpha (0.7f));
    setColour (juce::Slider::backgroundColourId, panel);
    setColour (juce::ListBox::backgroundColourId, panel);
    setColour (juce::TableHeaderComponent::backgroundColourId, chassis.darker (0.3f));
    setColour (juce::TableHeaderComponent::textColourId, dimLabel);
    setColour (juce::ProgressBar::foregroundColourId, orange);
    setColour (juce::ProgressBar::backgroundColourId, panel);
    setColour (juce::Label::textColourId, label);
    setColour (juce::ComboBox::focusedOutlineColourId, focus);
    setColour (juce::TextEditor::focusedOutlineColourId, focus);
}

// Only the logo's width and height, 169 by 48, placed at the origin.
juce::Rectangle<int> LevelerLook::logoSize() { return logoOnFace.withZeroOrigin(); }

void LevelerLook::drawLogo (juce::Graphics& g, juce::Rectangle<int> area)
{
    ScaledArtwork::draw (g, ScaledArtwork::Asset::backgroundOn, area, logoOnFace);
}

void LevelerLook::drawProgressBar (juce::Graphics& g, juce::ProgressBar&, int width, int height, double progress, const juce::String& text)
{
    // Insetting by half a pixel puts the one-pixel outline on pixel centres, so it is not clipped
    // at the edges.
    const auto bounds = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height).reduced (0.5f);
    g.setColour (panel);
    g.fillRoundedRectangle (bounds, 3.0f);

    // A negative progress, JUCE's value for an unknown amount, draws no fill, only the panel and
    // outline.
    if (progress >= 0.0)
    {
        g.setColour (orange);
        g.fillRoundedRectangle (bounds.withWidth (bounds.getWidth() * (float) juce::jlimit (0.0, 1.0, progress)), 3.0f);
    }

    g.setColour (dimLabel.withAlpha (0.5f));
    g.drawRoundedRectangle (bounds, 3.0f, 1.0f);

    if (text.isNotEmpty())
    {
        g.setColour (label);
        // The text scales with the bar at 60 % of its height: a 20-pixel bar gets 12-point text.
        g.setFont ((float) height * 0.6f);
        g.drawText (text, bounds, juce::Justification::centred, false);
    }
}
