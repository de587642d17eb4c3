#include "support/HostFrame.h"
#include "support/ScopedSettingsHome.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <lv2/ui/ui.h>

#include <dlfcn.h>

#include <memory>
#include <vector>

// The editor as an LV2 host with X11 windows runs it: the module's UI descriptor, the host's
// window as parent, its idle calls driving the editor, and the control ports as the only line
// to the plug-in.
namespace
{
constexpr auto editorUri = "urn:varne-audio:kalvoren:UI";
constexpr uint32_t enablePort = 6, levelPort = 7;

/** What the editor told the host: port writes, touches and size requests. */
struct RecordingHost
{
    struct Write
    {
        uint32_t port;
        float value;
    };

    std::vector<Write> writes;
    std::vector<std::pair<uint32_t, bool>> touches;
    std::vector<std::pair<int, int>> sizes;
};

void writePort (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    auto& host = *static_cast<RecordingHost*> (controller);
    ASSERT_EQ (format, 0u);
    ASSERT_EQ (size, sizeof (float));
    host.writes.push_back ({ port, *static_cast<const float*> (buffer) });
}

struct Module
{
    Module()
        : handle (dlopen (KALVOREN_LV2_MODULE, RTLD_NOW | RTLD_LOCAL))
    {
    }
    ~Module()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    const LV2UI_Descriptor* editor() const
    {
        auto* function = handle != nullptr ? reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (handle, "lv2ui_descriptor")) : nullptr;
        return function != nullptr ? function (0) : nullptr;
    }

    void* handle;
};
} // namespace

TEST (Lv2Editor, OpensInTheHostsWindowAndTalksThroughTheControlPorts)
{
    const juce::Point<int> origin (100, 100);
    HostFrame frame (260, 550, origin.x, origin.y);

    if (! frame.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    const ScopedSettingsHome home;
    const Module module;
    const auto* descriptor = module.editor();
    ASSERT_NE (descriptor, nullptr) << dlerror();
    EXPECT_STREQ (descriptor->URI, editorUri);

    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    ASSERT_NE (idle, nullptr);

    RecordingHost host;
    LV2UI_Resize resize { &host,
                          [] (LV2UI_Feature_Handle h, int width, int height)
                          {
                              static_cast<RecordingHost*> (h)->sizes.emplace_back (width, height);
                              return 0;
                          } };
    LV2UI_Touch touch { &host, [] (LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
                           static_cast<RecordingHost*> (h)->touches.emplace_back (port, grabbed);
                       } };
    LV2_Feature parentFeature { LV2_UI__parent, frame.nativeHandle() };
    LV2_Feature resizeFeature { LV2_UI__resize, &resize };
    LV2_Feature touchFeature { LV2_UI__touch, &touch };
    LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    const LV2_Feature* features[] { &parentFeature, &resizeFeature, &touchFeature, &idleFeature, nullptr };

    LV2UI_Widget widget = nullptr;
    auto* ui = descriptor->instantiate (descriptor, "urn:varne-audio:kalvoren", KALVOREN_LV2_BUNDLE, writePort, &host, &widget, features);
    ASSERT_NE (ui, nullptr);
    ASSERT_NE (widget, nullptr);

    const auto runIdle = [&] { idle->idle (ui); };
    frame.captureOnceDrawn (260, 550, 30000, runIdle);
    EXPECT_EQ (frame.childWindows(), 1u);
    ASSERT_FALSE (host.sizes.empty());
    EXPECT_EQ (host.sizes.back(), std::make_pair (260, 550));

    // The host's values reach the editor without coming back as writes of its own.
    const float level = -3.0f, enabled = 1.0f;
    descriptor->port_event (ui, levelPort, sizeof (level), 0, &level);
    descriptor->port_event (ui, enablePort, sizeof (enabled), 0, &enabled);

    for (int i = 0; i < 20; ++i)
    {
        runIdle();
        frame.runEvents (10);
    }

    EXPECT_TRUE (host.writes.empty());

    // A click on the power switch is the user's change: a touch around a write of 0 to Enable.
    // A busy machine may drop the first click before the window takes pointer events.
    const auto power = origin + juce::Point<int> (46, 36);
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;

    while (host.writes.empty() && juce::Time::getMillisecondCounter() < deadline)
    {
        juce::ChildProcess xdotool;
        ASSERT_TRUE (xdotool.start ("xdotool mousemove --sync " + juce::String (power.x) + " " + juce::String (power.y) + " click 1"));
        const auto settle = juce::Time::getMillisecondCounter() + 5000;

        while ((xdotool.isRunning() || host.writes.empty()) && juce::Time::getMillisecondCounter() < settle)
        {
            runIdle();
            frame.runEvents (20);
        }
    }

    ASSERT_EQ (host.writes.size(), 1u);
    EXPECT_EQ (host.writes[0].port, enablePort);
    EXPECT_EQ (host.writes[0].value, 0.0f);
    EXPECT_EQ (host.touches, (std::vector<std::pair<uint32_t, bool>> { { enablePort, true }, { enablePort, false } }));

    descriptor->cleanup (ui);
}
