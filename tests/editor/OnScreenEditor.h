#pragma once

#include <gtest/gtest.h>

#include "AlertTestSupport.h"
#include "EditorTestSupport.h"
#include "editor/KalvorenAudioProcessorEditor.h"
#include "processor/KalvorenAudioProcessor.h"

#include <memory>

/** An editor in a window of its own whose update check is refused at once, with the
    notifications the host hears from its processor. */
class OnScreenEditor : public testing::Test
{
protected:
    void SetUp() override
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
        // The editor as it is after its first timer tick, which a busy machine may delay past
        // any wait: before it the face shows its construction state.
        editor->timerCallback();
        EditorTestSupport::pumpMessages (60);
        host.events.clear();
    }

    void TearDown() override
    {
        editor.reset();
        EditorTestSupport::pumpMessages (30);
    }

    /** Sets a parameter as the host would, lets the editor catch up, and forgets the notifications. */
    void hostSets (int index, float value)
    {
        processor.getParameters()[index]->setValueNotifyingHost (value);
        editor->timerCallback();
        host.events.clear();
    }

    float valueOf (int index) const { return processor.getParameters()[index]->getValue(); }

    const juce::URL site = AlertTestSupport::refusingSite();
    KalvorenAudioProcessor processor;
    std::unique_ptr<KalvorenAudioProcessorEditor> editor = std::make_unique<KalvorenAudioProcessorEditor> (processor, site);
    EditorTestSupport::HostRecorder host { processor };
};
