#include "KalvorenAudioProcessorEditor.h"

#include "processor/KalvorenAudioProcessor.h"

KalvorenAudioProcessorEditor::KalvorenAudioProcessorEditor (KalvorenAudioProcessor& p)
    : AudioProcessorEditor (p)
    , processor (p)
{
    setSize (260, 550);
}

KalvorenAudioProcessorEditor::~KalvorenAudioProcessorEditor() = default;

void KalvorenAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
