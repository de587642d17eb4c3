#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "XDisplaySupport.h"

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
    testing::AddGlobalTestEnvironment (new GuiEnvironment());
    return RUN_ALL_TESTS();
}
