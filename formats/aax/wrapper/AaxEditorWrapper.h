#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "KalvorenAaxInterface.h"

#include <memory>

class AaxProcessorWrapper;

/** The plug-in window of one instance: the processor's own editor, placed in the host's window. */
class AaxEditorWrapper final : public KvAaxEffectGui
{
public:
    AaxEditorWrapper();
    ~AaxEditorWrapper();

    /** The factory the description names; null when the object cannot be made. */
    static KvAaxEffectGui* create();

    KvAaxResult attach (KvAaxEffectParameters*) override;
    KvAaxResult openView (void* nativeParent) override;
    KvAaxResult viewSize (KvAaxViewSize*) const override;
    KvAaxResult closeView() override;
    void release() override;

    /** Called by an instance that goes away while its window is still attached. */
    void detachFromInstance() noexcept;

private:
    const juce::ScopedJuceInitialiser_GUI juceLibrary;
    AaxProcessorWrapper* instance = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (AaxEditorWrapper)
};
