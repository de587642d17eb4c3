/*
 * Runs the plug-in's editor as an LV2 UI. create builds a processor and its editor under the
 * shared JUCE lifecycle lock and hands the editor's native window to the host. The constructor
 * maps each LV2 control port to a parameter index by identifier. Editor edits and gestures go out
 * through passToHost as port writes or touch calls. Host port events come back through portEvent,
 * into the parameter traffic or the meters. idle dispatches pending messages, and every size
 * change is reported through the host's resize feature.
 */
#include "Lv2EditorInstance.h"

#include "JuceLifecycleLock.h"
#include "Lv2HostOptions.h"
#include "processor/KalvorenAudioProcessor.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace
{
std::unique_ptr<juce::AudioProcessor> makeProcessor()
{
    // A null processor becomes an exception, which create's catch turns into a null instance.
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());

    if (created == nullptr)
        throw std::runtime_error ("no processor");

    return created;
}
} // namespace

Lv2EditorInstance* Lv2EditorInstance::create (const Lv2Layout& layout,
                                              LV2UI_Write_Function write,
                                              LV2UI_Controller controller,
                                              LV2UI_Widget* widget,
                                              const LV2_Feature* const* features)
{
    // Without a write function or a place to put the widget, the UI cannot work, so nothing is
    // built.
    if (write == nullptr || widget == nullptr)
        return nullptr;

    // Held across construction, and destroy takes it too, so JUCE setup and teardown for different
    // instances never overlap.
    const std::lock_guard<std::mutex> lock (juceLifecycleLock());

    try
    {
        auto* instance = new Lv2EditorInstance (layout, write, controller, features);
        *widget = instance->editor->getWindowHandle();

        if (*widget != nullptr)
            return instance;

        // A window the desktop refused is no window for the host to embed.
        delete instance;
        return nullptr;
    }
    catch (...)
    {
        return nullptr;
    }
}

void Lv2EditorInstance::destroy (Lv2EditorInstance* instance)
{
    const std::lock_guard<std::mutex> lock (juceLifecycleLock());
    delete instance;
}

Lv2EditorInstance::Lv2EditorInstance (const Lv2Layout& l,
                                      LV2UI_Write_Function writeFunction,
                                      LV2UI_Controller hostController,
                                      const LV2_Feature* const* features)
    : layout (l)
    , write (writeFunction)
    , controller (hostController)
    , hostResize (static_cast<const LV2UI_Resize*> (Lv2HostOptions::featureData (features, LV2_UI__resize)))
    , touch (static_cast<const LV2UI_Touch*> (Lv2HostOptions::featureData (features, LV2_UI__touch)))
    , processor (makeProcessor())
    , kalvoren (dynamic_cast<KalvorenAudioProcessor*> (processor.get()))
    , traffic (*processor, [this] (ParameterTraffic::EditorChange change, int index, float value) { passToHost (change, index, value); })
{
    // -1 marks a control with no matching parameter.
    parameterIndex.fill (-1);

    // Pairs each LV2 control with the parameter of the same identifier; if several match, the last
    // one wins.
    for (size_t k = 0; k < Lv2Layout::controls.size(); ++k)
        for (int i = 0; i < traffic.count(); ++i)
            if (traffic.identifier (i) == Lv2Layout::controls[k]->id)
                parameterIndex[k] = i;

    // The host calls the window's functions on its UI thread: that is JUCE's message thread.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    editor.reset (processor->createEditorIfNeeded());

    if (editor == nullptr)
        throw std::runtime_error ("no editor");

    // The host's display scale, where it tells one; the user's zoom applies on top, and the
    // editor holds the product within what a screen can show.
    if (const auto scale = Lv2HostOptions::numericOption (features, LV2_UI__scaleFactor); scale && std::isfinite (*scale) && *scale > 0.0)
        editor->setScaleFactor (
            (float) juce::jlimit ((double) std::numeric_limits<float>::min(), (double) std::numeric_limits<float>::max(), *scale));

    auto* parent = Lv2HostOptions::featureData (features, LV2_UI__parent);
    editor->setVisible (true);
    // With a host parent the editor is embedded without a title bar; without one it becomes its
    // own titled window.
    editor->addToDesktop (parent != nullptr ? 0 : juce::ComponentPeer::windowHasTitleBar, const_cast<void*> (parent));
    editor->addComponentListener (this);
    // Sends the initial size to the host.
    reportSize();
}

Lv2EditorInstance::~Lv2EditorInstance()
{
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        // The processor lets go of its editor before the editor goes.
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }
}

void Lv2EditorInstance::passToHost (ParameterTraffic::EditorChange change, int index, float value)
{
    // Every control mapped to this parameter is handled, so a parameter shared by two ports writes
    // both.
    for (size_t k = 0; k < parameterIndex.size(); ++k)
    {
        if (parameterIndex[k] != index)
            continue;

        const auto port = layout.firstControl() + (uint32_t) k;

        if (change == ParameterTraffic::EditorChange::value)
        {
            // Converts the parameter's normalised value to the port's own range before writing it
            // as a float in format 0.
            const auto portValue = (float) Lv2Layout::toPort (*Lv2Layout::controls[k], value);
            write (controller, port, sizeof (portValue), 0, &portValue);
        }
        else if (touch != nullptr && touch->touch != nullptr)
        {
            // Passes true when a gesture begins and false when it ends.
            touch->touch (touch->handle, port, change == ParameterTraffic::EditorChange::gestureBegin);
        }
    }
}

void Lv2EditorInstance::portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    // Control ports arrive as a float each; nothing else is listened to.
    if (format != 0 || size != sizeof (float) || buffer == nullptr)
        return;

    float value = 0.0f;
    std::memcpy (&value, buffer, sizeof (value));

    if (! std::isfinite (value))
        return;

    // Control ports run from firstControl up to the latency port, so k indexes Lv2Layout::controls
    // directly.
    if (port >= layout.firstControl() && port < layout.latencyPort())
    {
        const auto k = port - layout.firstControl();
        traffic.applyHostValue (parameterIndex[k], Lv2Layout::fromPort (*Lv2Layout::controls[k], value));
        traffic.notifyListenersOfHostValues();
    }
    else if (kalvoren != nullptr && port >= layout.firstMeter() && port < layout.portCount())
    {
        // The first meter port drives the left meter and any later meter port the right one; the
        // float is truncated to an integer.
        auto& meter = port == layout.firstMeter() ? kalvoren->meterLeft : kalvoren->meterRight;
        meter.store ((std::int32_t) value, std::memory_order_relaxed);
    }
}

int Lv2EditorInstance::idle()
{
    // Returning 0 tells the host the UI is still open.
    pump.dispatchPending();
    return 0;
}

int Lv2EditorInstance::hostResized (int width, int height) const
{
    const auto bounds = editor->getBoundsInParent();
    // Returns 0 when the host's size already matches the editor's bounds, 1 otherwise.
    return width == bounds.getWidth() && height == bounds.getHeight() ? 0 : 1;
}

void Lv2EditorInstance::reportSize()
{
    // The face with the user's zoom applied, in the host's pixels.
    const auto bounds = editor->getBoundsInParent();

    // Unchanged sizes are not sent again, so the host's own resizes do not cause a loop.
    if (bounds.getWidth() == knownWidth && bounds.getHeight() == knownHeight)
        return;

    knownWidth = bounds.getWidth();
    knownHeight = bounds.getHeight();

    if (hostResize != nullptr && hostResize->ui_resize != nullptr)
        hostResize->ui_resize (hostResize->handle, knownWidth, knownHeight);
}

// Any move or resize of the editor goes through reportSize, which passes on only real size
// changes.
void Lv2EditorInstance::componentMovedOrResized (juce::Component&, bool, bool) { reportSize(); }
