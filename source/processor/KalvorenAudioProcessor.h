#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>

#include "engine/ParameterTable.h"
#include "engine/TrimEngine.h"

/**
    The host-facing audio object: buses, the five automatable parameters, block
    processing through the TrimEngine, the metering feed and the saved state.
*/
class KalvorenAudioProcessor : public juce::AudioProcessor
{
public:
    KalvorenAudioProcessor();
    ~KalvorenAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Segment count (0 to 11) of the LED meter for a block's peak magnitude. */
    static int meterSegments (double peakMagnitude) noexcept;

    juce::AudioParameterBool& getEnableParameter() const noexcept { return *enableParameter; }
    juce::AudioParameterFloat& getLevelParameter() const noexcept { return *levelParameter; }
    juce::AudioParameterFloat& getSenseParameter() const noexcept { return *senseParameter; }
    juce::AudioParameterFloat& getAmountParameter() const noexcept { return *amountParameter; }
    juce::AudioParameterFloat& getSideChainParameter() const noexcept { return *sideChainParameter; }

    /** Written by the audio thread once per processed block, read by the editor when it paints. */
    std::atomic<std::int32_t> meterLeft { 0 };
    std::atomic<std::int32_t> meterRight { 0 };

    static constexpr const char* stateTag = "MYPLUGINSETTINGS";

private:
    template <typename Sample>
    void process (juce::AudioBuffer<Sample>&);

    juce::AudioParameterFloat* addFloatParameter (const ParameterInfo&);

    /** The float parameters with their attribute names in the saved state, in saving order. */
    std::array<std::pair<juce::AudioParameterFloat*, const char*>, 4> savedFloatParameters() const;

    juce::AudioParameterBool* enableParameter = nullptr;
    juce::AudioParameterFloat* levelParameter = nullptr;
    juce::AudioParameterFloat* senseParameter = nullptr;
    juce::AudioParameterFloat* amountParameter = nullptr;
    juce::AudioParameterFloat* sideChainParameter = nullptr;

    TrimEngine engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KalvorenAudioProcessor)
};
