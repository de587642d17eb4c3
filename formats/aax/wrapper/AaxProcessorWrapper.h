#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "KalvorenAaxInterface.h"

#include <atomic>
#include <memory>
#include <vector>

class AaxEditorWrapper;

/**
    One plug-in instance as an AAX host sees it: the processor's parameters plus the
    master bypass, the two state chunks, the host's notifications and the real-time
    processing, all over the processor's public face.
*/
class AaxProcessorWrapper final : public KvAaxEffectParameters, private juce::AudioProcessorListener
{
public:
    AaxProcessorWrapper();
    ~AaxProcessorWrapper() override;

    /** The factory the description names; null when the processor cannot be made. */
    static KvAaxEffectParameters* create();

    /** A processor made the way every AAX instance makes it (wrapper type AAX while constructing). */
    static std::unique_ptr<juce::AudioProcessor> createProcessor();

    juce::AudioProcessor& getProcessor() const noexcept { return *processor; }

    /** One window per instance: false when another GUI is already attached. */
    bool attachGui (AaxEditorWrapper&);
    void detachGui (AaxEditorWrapper&) noexcept;

    KvAaxResult initialise (KvAaxInstanceHost*) override;
    KvAaxResult uninitialise() override;

    KvAaxResult countParameters (int32_t* count) const override;
    KvAaxResult describeParameter (int32_t index, KvAaxParameterInfo*) const override;
    KvAaxResult findParameter (const char* parameterId, int32_t* index) const override;
    KvAaxResult getValue (const char* parameterId, double* normalisedValue) const override;
    KvAaxResult setValue (const char* parameterId, double normalisedValue) override;
    KvAaxResult valueToText (const char* parameterId,
                             double normalisedValue,
                             int32_t maxCharacters,
                             char* text,
                             int32_t textCapacity) const override;
    KvAaxResult textToValue (const char* parameterId, const char* text, double* normalisedValue) const override;

    KvAaxResult countChunks (int32_t* count) const override;
    KvAaxResult chunkIdAt (int32_t index, uint32_t* chunkId) const override;
    KvAaxResult chunkSize (uint32_t chunkId, uint32_t* size) override;
    KvAaxResult readChunk (uint32_t chunkId, void* data, uint32_t capacity, uint32_t* written) override;
    KvAaxResult writeChunk (uint32_t chunkId, const void* data, uint32_t size) override;

    KvAaxResult notify (uint32_t notification, const void* data, uint32_t size) override;
    KvAaxResult process (const KvAaxAudioBlock*) override;

    void release() override;

    /** The longest slice handed to the processor at once, and what it is prepared for; longer
        host blocks are cut into slices. */
    static constexpr int maximumSliceLength = 16384;

private:
    /** A chunk made for a size request, kept for the data request that follows it. */
    struct PendingChunk
    {
        uint32_t chunkId = 0; // 0 while none is pending: no chunk has that ID
        juce::MemoryBlock data;
    };

    static bool isKnownChunk (uint32_t chunkId) noexcept;

    int indexOf (const char* parameterId) const;
    KvAaxResult configure (bool withSideChain);
    void unprepare();
    juce::MemoryBlock makeChunk (uint32_t chunkId) const;
    KvAaxResult restoreAllParameters (const void* data, uint32_t size);
    void applyFromHost (juce::AudioProcessorParameter&, float normalisedValue);
    void sendProcessorValuesToHost();
    void processSlice (const KvAaxAudioBlock&, int offset, int length) noexcept;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    const juce::ScopedJuceInitialiser_GUI juceLibrary;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioParameterBool masterBypass;

    std::vector<juce::AudioProcessorParameter*> parameters;
    juce::StringArray parameterIds;
    int numProcessorParameters = 0;

    KvAaxInstanceHost* host = nullptr;
    AaxEditorWrapper* gui = nullptr;
    double sampleRate = 0.0;
    int numMainChannels = 0;
    bool sideChainConnected = false;

    // Audio-thread state, sized while preparing.
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;

    // The host thread raises reconfiguring and waits for a running block to leave, so the
    // audio thread never takes a lock.
    std::atomic<bool> prepared { false };
    std::atomic<bool> reconfiguring { false };
    std::atomic<bool> inProcess { false };

    juce::ThreadLocalValue<PendingChunk> pendingChunk;
    juce::ThreadLocalValue<bool> inHostCall;

    JUCE_DECLARE_NON_COPYABLE (AaxProcessorWrapper)
};
