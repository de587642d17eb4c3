/*
 * Checks that UntrustedXml accepts only plain XML and that the processor's saved-state loader
 * refuses hostile documents without side effects. A table pairs each text with whether it is
 * plain, and the three entry points, isPlain, parseDocument and parseRootElement, must all agree
 * on it. A second test contrasts reading the root alone with reading the whole tree. The last test
 * feeds each HostileXml saved state through setStateInformation and requires unchanged state and
 * no listener traffic, then loads a harmless document to show that the loader itself works.
 */
#include <gtest/gtest.h>

#include "processor/KalvorenAudioProcessor.h"
#include "processor/UntrustedXml.h"
#include "support/HostileXml.h"
#include "support/ParameterValues.h"

#include <vector>

namespace
{
/** Counts host notifications of parameter changes. */
struct NotificationCounter : juce::AudioProcessorListener
{
    // Every parameter change reported to listeners adds one; the hostile-state test expects zero.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int count = 0;
};
} // namespace

TEST (UntrustedXml, RefusesDeclarationsAndInstructionsAndReadsPlainDocuments)
{
    const struct
    {
        const char* text;
        bool plain;
    } cases[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <R a=\"1\"/>", true },
        { "  \n<?xml version=\"1.0\"?>\n<R a=\"1\"/>", true },
        { "<?xml?><R a=\"1\"/>", true },
        { "<R a=\"1\"/>", true },
        { "<!-- a note --><R a=\"1\"/>", true },
        { "<R a=\"&lt;&amp;&gt;&quot;&apos;&#48;&#x31;\"/>", true },
        { "<R a=\"1\"><C b=\"2\">text</C></R>", true },
        { "<!DOCTYPE R><R a=\"1\"/>", false },
        { "<!doctype R><R a=\"1\"/>", false },
        { "<!ENTITY a \"1\"><R a=\"&a;\"/>", false },
        { "<R a=\"1\"><!ELEMENT R ANY></R>", false },
        { "<R a=\"1\"><![CDATA[<x/>]]></R>", false },
        { "<!-- <!DOCTYPE R> --><R a=\"1\"/>", false },
        { "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><R a=\"1\"/>", false },
        { "<?xml-stylesheet href=\"s\"?><R a=\"1\"/>", false },
        { "<R a=\"1\"><?pi data?></R>", false },
        { "<?xml version=\"1.0\"", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // All three readers are checked against one flag, so none of them accepts what another
        // refuses.
        EXPECT_EQ (UntrustedXml::isPlain (c.text), c.plain);
        EXPECT_EQ (UntrustedXml::parseDocument (c.text) != nullptr, c.plain);
        EXPECT_EQ (UntrustedXml::parseRootElement (c.text) != nullptr, c.plain);
    }

    for (const auto& c : HostileXml::savedStates)
    {
        SCOPED_TRACE (c.description);
        // Each hostile saved state must already be refused at this layer, before any processor
        // sees it.
        EXPECT_EQ (UntrustedXml::parseRootElement (c.text), nullptr);
    }
}

TEST (UntrustedXml, ReadsTheRootElementAloneOrTheWholeDocument)
{
    const auto text = "<?xml version=\"1.0\"?><R a=\"x&amp;y\"><C b=\"2\"/></R>";

    const auto root = UntrustedXml::parseRootElement (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("a"), "x&y");
    // parseRootElement gives the root's attributes, decoded so that &amp; becomes &, but none of
    // its children.
    EXPECT_EQ (root->getNumChildElements(), 0);

    const auto document = UntrustedXml::parseDocument (text);
    ASSERT_NE (document, nullptr);
    ASSERT_EQ (document->getNumChildElements(), 1);
    EXPECT_EQ (document->getChildElement (0)->getStringAttribute ("b"), "2");

    // A reference to an entity XML does not predefine is a fault, though JUCE's parser goes on.
    EXPECT_EQ (UntrustedXml::parseDocument ("<R a=\"1\">&unknown;</R>"), nullptr);
}

// The plug-in reads every format's saved state through the same loader: VST2 and VST3
// chunks, LV2 state, the AAX chunk and kalvoren-render's --state.
TEST (HostileSavedState, IsRefusedLikeAnyOtherBadBlockAndChangesNothing)
{
    const ParameterValues custom { 0.0f, 0.25f, 0.5f, 0.125f, 0.75f };

    for (const auto& c : HostileXml::savedStates)
    {
        SCOPED_TRACE (c.description);
        KalvorenAudioProcessor processor;
        // Non-default values make any reset to defaults show up as a difference in the saved
        // state.
        custom.applyTo (processor);
        juce::MemoryBlock before, after;
        processor.getStateInformation (before);
        NotificationCounter counter;
        processor.addListener (&counter);

        const auto block = savedStateEnvelope (c.text);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        processor.removeListener (&counter);

        processor.getStateInformation (after);
        // Byte-for-byte equal state and no notifications mean the refused block changed nothing.
        EXPECT_EQ (after, before);
        EXPECT_EQ (counter.count, 0);
    }

    // The same document without what makes it hostile is taken, so the refusals above are the guard's.
    KalvorenAudioProcessor processor;
    // Control case: without the hostile parts the same loader takes the document, and the level
    // parameter reads 0.75.
    const auto plain = savedStateEnvelope ("<?xml version=\"1.0\"?><MYPLUGINSETTINGS dbMain=\"0.75\"/>");
    processor.setStateInformation (plain.getData(), (int) plain.getSize());
    EXPECT_FLOAT_EQ (processor.getLevelParameter().get(), 0.75f);
}
