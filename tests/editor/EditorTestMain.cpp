#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "XDisplaySupport.h"
#include "support/ScopedSettingsHome.h"

namespace
{
// The editor needs the framework's message thread and desktop; the test thread is both.
class GuiEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        XDisplaySupport::installForgivingErrorHandler();
    }
    void TearDown() override { gui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // The zoom the editors remember goes to a private folder, never the real user's settings.
    const ScopedSettingsHome settingsHome;
    testing::AddGlobalTestEnvironment (new GuiEnvironment());
    return RUN_ALL_TESTS();
}
