// The descriptors LV2 hosts load: the stereo and mono plug-ins, and the editor shared by both.
#include "Lv2EditorInstance.h"
#include "Lv2PluginInstance.h"

#include <lv2/state/state.h>

#include <cstring>

namespace
{
// Matches the URI exactly against each layout; a null or unknown URI gives null, so both
// instantiate calls below return null rather than build anything.
const Lv2Layout* layoutFor (const char* uri) noexcept
{
    if (uri != nullptr)
        for (const auto* layout : Lv2Identity::layouts)
            if (std::strcmp (layout->uri, uri) == 0)
                return layout;

    return nullptr;
}

// The handle is the pointer Lv2PluginInstance::create returned, which the host hands back on each
// call.
Lv2PluginInstance& pluginOf (LV2_Handle handle) noexcept { return *static_cast<Lv2PluginInstance*> (handle); }

// The flags argument is ignored; save and restore get the call's own features, which
// Lv2PluginInstance falls back on for a URID map when instantiation offered none.
const LV2_State_Interface stateInterface {
    [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t, const LV2_Feature* const* features)
    { return pluginOf (h).save (store, state, features); },
    [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t, const LV2_Feature* const* features)
    { return pluginOf (h).restore (retrieve, state, features); },
};

// The lambdas capture nothing so that they convert to the descriptor's plain function pointers;
// that is why instantiate finds its layout again from the descriptor's URI instead of using the
// layout argument.
LV2_Descriptor describe (const Lv2Layout& layout)
{
    LV2_Descriptor descriptor {};
    descriptor.URI = layout.uri;
    descriptor.instantiate = [] (const LV2_Descriptor* d, double rate, const char*, const LV2_Feature* const* features) -> LV2_Handle
    {
        const auto* chosen = layoutFor (d != nullptr ? d->URI : nullptr);
        return chosen != nullptr ? Lv2PluginInstance::create (*chosen, rate, features) : nullptr;
    };
    descriptor.connect_port = [] (LV2_Handle h, uint32_t port, void* data) { pluginOf (h).connect (port, data); };
    descriptor.activate = [] (LV2_Handle h) { pluginOf (h).activate(); };
    descriptor.run = [] (LV2_Handle h, uint32_t frames) { pluginOf (h).run (frames); };
    descriptor.deactivate = [] (LV2_Handle h) { pluginOf (h).deactivate(); };
    descriptor.cleanup = [] (LV2_Handle h) { Lv2PluginInstance::destroy (static_cast<Lv2PluginInstance*> (h)); };
    // Only the state interface is offered; any other URI, or null, gets null.
    descriptor.extension_data = [] (const char* uri) -> const void*
    { return uri != nullptr && std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr; };
    return descriptor;
}

Lv2EditorInstance& editorOf (LV2UI_Handle handle) noexcept { return *static_cast<Lv2EditorInstance*> (handle); }

// The host drives JUCE's event loop through this call; the editor's idle result goes back to the
// host unchanged.
const LV2UI_Idle_Interface idleInterface { [] (LV2UI_Handle h) { return editorOf (h).idle(); } };

// Called with the editor's handle in place of a feature handle, as hosts pass it back.
const LV2UI_Resize resizeInterface { nullptr, [] (LV2UI_Feature_Handle h, int width, int height) {
                                        return editorOf (h).hostResized (width, height);
                                    } };

// One editor serves both plug-ins: the plug-in URI the host passes picks the layout, and an
// unknown one gives no editor.
const LV2UI_Descriptor editorDescriptor {
    Lv2Identity::editorUri,
    [] (const LV2UI_Descriptor*,
        const char* pluginUri,
        const char*,
        LV2UI_Write_Function write,
        LV2UI_Controller controller,
        LV2UI_Widget* widget,
        const LV2_Feature* const* features) -> LV2UI_Handle
    {
        const auto* layout = layoutFor (pluginUri);
        return layout != nullptr ? Lv2EditorInstance::create (*layout, write, controller, widget, features) : nullptr;
    },
    [] (LV2UI_Handle h) { Lv2EditorInstance::destroy (static_cast<Lv2EditorInstance*> (h)); },
    [] (LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    { editorOf (h).portEvent (port, size, format, buffer); },
    [] (const char* uri) -> const void*
    {
        if (uri != nullptr && std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return &idleInterface;

        if (uri != nullptr && std::strcmp (uri, LV2_UI__resize) == 0)
            return &resizeInterface;

        return nullptr;
    },
};
} // namespace

// Built once, on the first call; index 0 is the stereo plug-in and 1 the mono one, and any higher
// index gets null, which ends a host's enumeration.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptors[] { describe (Lv2Identity::stereo), describe (Lv2Identity::mono) };
    return index < std::size (descriptors) ? &descriptors[index] : nullptr;
}

// The single editor sits at index 0.
LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index) { return index == 0 ? &editorDescriptor : nullptr; }
