#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KalvorenAudioProcessor;

/** The plug-in window: a fixed 260 x 550 pixel face. */
class KalvorenAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit KalvorenAudioProcessorEditor (KalvorenAudioProcessor&);
    ~KalvorenAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    KalvorenAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KalvorenAudioProcessorEditor)
};
