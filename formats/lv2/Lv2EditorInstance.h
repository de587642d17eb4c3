#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include "EditorEventPump.h"
#include "Lv2Layout.h"
#include "ParameterTraffic.h"

#include <memory>

class KalvorenAudioProcessor;

/**
    The plug-in window as an LV2 host shows it: the processor's editor, embedded in the
    host's X11 window, over a processor of its own that only holds what the editor shows. It
    talks to the plug-in through the ports alone: the editor's changes are written to the
    control ports (with touch gestures where the host offers them), and the ports' values,
    meters included, arrive as port events. The host's idle calls run JUCE's event loop.
*/
class Lv2EditorInstance final : private juce::ComponentListener
{
public:
    /** A new window, or null when one cannot be made. */
    static Lv2EditorInstance* create (const Lv2Layout&, LV2UI_Write_Function, LV2UI_Controller, LV2UI_Widget*, const LV2_Feature* const*);
    static void destroy (Lv2EditorInstance*);

    void portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer);
    int idle();

    /** The host asks for a size: only the editor's own is accepted, as its zoom sets it. */
    int hostResized (int width, int height) const;

private:
    Lv2EditorInstance (const Lv2Layout&, LV2UI_Write_Function, LV2UI_Controller, const LV2_Feature* const*);
    ~Lv2EditorInstance() override;

    void passToHost (ParameterTraffic::EditorChange, int index, float value);
    void reportSize();
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    const Lv2Layout& layout;
    const LV2UI_Write_Function write;
    const LV2UI_Controller controller;
    const LV2UI_Resize* hostResize = nullptr;
    const LV2UI_Touch* touch = nullptr;

    const juce::ScopedJuceInitialiser_GUI juceLibrary;
    std::unique_ptr<juce::AudioProcessor> processor;
    KalvorenAudioProcessor* kalvoren = nullptr;
    ParameterTraffic traffic;
    std::array<int, Lv2Layout::controls.size()> parameterIndex {};
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    EditorEventPump pump;
    int knownWidth = 0, knownHeight = 0; // the size the host last learnt

    JUCE_DECLARE_NON_COPYABLE (Lv2EditorInstance)
};
