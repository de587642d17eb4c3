// The extension tables every instance shares; each call finds its instance through the
// plug-in table the host passes.
#include "ClapPluginInstance.h"

#include <cstring>

namespace
{
// Turns the plug-in pointer the host passes back into its instance. Every callback in these tables
// reaches the instance through it.
ClapPluginInstance& of (const KvClapPlugin* plugin) noexcept { return *ClapPluginInstance::from (plugin); }

// A null info pointer is answered false before the instance is asked.
const KvClapPluginAudioPorts audioPorts {
    [] (const KvClapPlugin* p, bool isInput) { return of (p).countPorts (isInput); },
    [] (const KvClapPlugin* p, uint32_t index, bool isInput, KvClapAudioPortInfo* info)
    { return info != nullptr && of (p).getPort (index, isInput, *info); },
};

const KvClapPluginAudioPortsConfig audioPortsConfig {
    [] (const KvClapPlugin* p) { return of (p).countConfigurations(); },
    [] (const KvClapPlugin* p, uint32_t index, KvClapAudioPortsConfig* config)
    { return config != nullptr && of (p).getConfiguration (index, *config); },
    [] (const KvClapPlugin* p, KvClapId id) { return of (p).selectConfiguration (id); },
};

// Value, text and info requests go to the instance's parameter bridge. A null out-pointer makes
// the call false.
const KvClapPluginParams params {
    [] (const KvClapPlugin* p) { return of (p).parameters().count(); },
    [] (const KvClapPlugin* p, uint32_t index, KvClapParamInfo* info)
    { return info != nullptr && of (p).parameters().getInfo (index, *info); },
    [] (const KvClapPlugin* p, KvClapId id, double* value) { return value != nullptr && of (p).parameters().getValue (id, *value); },
    [] (const KvClapPlugin* p, KvClapId id, double value, char* text, uint32_t capacity)
    { return of (p).parameters().valueToText (id, value, text, capacity); },
    [] (const KvClapPlugin* p, KvClapId id, const char* text, double* value)
    { return value != nullptr && of (p).parameters().textToValue (id, text, *value); },
    [] (const KvClapPlugin* p, const KvClapInputEvents* in, const KvClapOutputEvents* out)
    {
        // The flush entry. Incoming events are applied first, in list order, and then the changes
        // queued by the editor are sent out. So the host's values reach the processor before the
        // editor's changes go back.
        auto& bridge = of (p).parameters();

        // If the input list is null or incomplete, no events are applied, but queued changes are
        // still sent.
        if (in != nullptr && in->size != nullptr && in->get != nullptr)
            for (uint32_t i = 0, n = in->size (in); i < n; ++i)
                if (const auto* event = in->get (in, i))
                    bridge.applyHostEvent (*event);

        bridge.sendQueuedEvents (out);
    },
};

// A null stream fails the call without reaching the instance.
const KvClapPluginState state {
    [] (const KvClapPlugin* p, const KvClapOutputStream* stream) { return stream != nullptr && of (p).saveState (*stream); },
    [] (const KvClapPlugin* p, const KvClapInputStream* stream) { return stream != nullptr && of (p).loadState (*stream); },
};

const KvClapPluginLatency latency { [] (const KvClapPlugin* p) { return of (p).latency(); } };
const KvClapPluginTail tail { [] (const KvClapPlugin* p) { return of (p).tail(); } };

/** The window calls belong to the host's main thread; any other caller is refused. */
ClapEditorBridge* editorOnMainThread (const KvClapPlugin* p) noexcept
{
    auto& instance = of (p);
    // Returns null when the call does not come from the host's main thread. Every window entry
    // below treats that as failure, so an off-thread call never creates, sizes or shows the
    // editor.
    return instance.onHostMainThread() ? &instance.editor() : nullptr;
}

// Only the two API queries answer without an instance. Every other window call goes through
// editorOnMainThread.
const KvClapPluginGui gui {
    [] (const KvClapPlugin*, const char* api, bool isFloating) { return ClapEditorBridge::isApiSupported (api, isFloating); },
    [] (const KvClapPlugin*, const char** api, bool* isFloating)
    {
        // Reports the build's window system and embedded mode, the only pair isApiSupported
        // accepts.
        if (api == nullptr || isFloating == nullptr)
            return false;

        *api = ClapEditorBridge::windowApi();
        *isFloating = false;
        return true;
    },
    [] (const KvClapPlugin* p, const char* api, bool isFloating)
    {
        auto* editor = editorOnMainThread (p);
        return editor != nullptr && editor->create (api, isFloating);
    },
    [] (const KvClapPlugin* p)
    {
        if (auto* editor = editorOnMainThread (p))
            editor->destroy();
    },
    [] (const KvClapPlugin* p, double scale)
    {
        auto* editor = editorOnMainThread (p);
        return editor != nullptr && editor->setScale (scale);
    },
    [] (const KvClapPlugin* p, uint32_t* width, uint32_t* height)
    {
        auto* editor = editorOnMainThread (p);
        return editor != nullptr && width != nullptr && height != nullptr && editor->getSize (*width, *height);
    },
    // The size follows the zoom the user picks in the editor, not the host's frame.
    [] (const KvClapPlugin*) { return false; },
    [] (const KvClapPlugin*, KvClapGuiResizeHints*) { return false; },
    [] (const KvClapPlugin* p, uint32_t* width, uint32_t* height)
    {
        // When the host proposes a size, the answer is the editor's current size, whatever was
        // proposed. That current size is the only one setSize accepts.
        auto* editor = editorOnMainThread (p);
        return editor != nullptr && width != nullptr && height != nullptr && editor->getSize (*width, *height);
    },
    [] (const KvClapPlugin* p, uint32_t width, uint32_t height)
    {
        auto* editor = editorOnMainThread (p);
        // Succeeds only when the host asks for the size the editor already has.
        return editor != nullptr && editor->setSize (width, height);
    },
    [] (const KvClapPlugin* p, const KvClapWindow* window)
    {
        auto* editor = editorOnMainThread (p);
        // A null window, or a window from another window system, is refused.
        return editor != nullptr && window != nullptr && editor->setParent (*window);
    },
    // Embedded windows have no transient parent.
    [] (const KvClapPlugin*, const KvClapWindow*) { return false; },
    [] (const KvClapPlugin*, const char*) {},
    [] (const KvClapPlugin* p)
    {
        auto* editor = editorOnMainThread (p);
        // show and hide fail while no editor has been created.
        return editor != nullptr && editor->show();
    },
    [] (const KvClapPlugin* p)
    {
        auto* editor = editorOnMainThread (p);
        return editor != nullptr && editor->hide();
    },
};

#if ! defined(_WIN32)
// Linux only. Descriptor and timer wake-ups go straight to the editor bridge, without the
// main-thread check. The bridge ignores them while it has no event loop.
const KvClapPluginPosixFdSupport posixFdSupport {
    [] (const KvClapPlugin* p, int fd, uint32_t) { of (p).editor().onFd (fd); },
};

const KvClapPluginTimerSupport timerSupport {
    [] (const KvClapPlugin* p, KvClapId timer) { of (p).editor().onTimer (timer); },
};
#endif

struct Offered
{
    const char* id;
    const void* table;
};

// extension() looks an ID up here with an exact string match. The Linux-only tables are listed
// only where they are compiled.
const Offered offered[] = {
    { KV_CLAP_EXT_AUDIO_PORTS, &audioPorts },
    { KV_CLAP_EXT_AUDIO_PORTS_CONFIG, &audioPortsConfig },
    { KV_CLAP_EXT_PARAMS, &params },
    { KV_CLAP_EXT_STATE, &state },
    { KV_CLAP_EXT_LATENCY, &latency },
    { KV_CLAP_EXT_TAIL, &tail },
    { KV_CLAP_EXT_GUI, &gui },
#if ! defined(_WIN32)
    { KV_CLAP_EXT_POSIX_FD_SUPPORT, &posixFdSupport },
    { KV_CLAP_EXT_TIMER_SUPPORT, &timerSupport },
#endif
};
} // namespace

const void* ClapPluginInstance::extension (const char* extensionId)
{
    // A null ID returns null before strcmp can read it.
    if (extensionId == nullptr)
        return nullptr;

    for (const auto& extension : offered)
        if (std::strcmp (extension.id, extensionId) == 0)
            return extension.table;

    return nullptr;
}
