/*
 * Tests the parameter calls a host makes on an instance. It checks the list of six parameters and
 * their descriptions, which are the five processor parameters in order followed by master bypass.
 * It checks that value texts come from the processor's own parameters, and how values the host
 * sets are limited and stored. It also checks that unknown IDs, null pointers and bad sizes are
 * refused without changing anything. The fixture's text helper checks each text conversion for
 * writes beyond the capacity it passes.
 */
#include <gtest/gtest.h>

#include "AaxTestHost.h"
#include "processor/KalvorenAudioProcessor.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
class AaxParameters : public ::testing::Test
{
protected:
    AaxTestHost host;
    AaxTestHost::Instance& instance = host.createInstance();
    KvAaxEffectParameters& plugin = *instance.parameters;

    // The buffer is filled with 'x' and offered as only 48 bytes, so buffer[48] acts as a guard.
    // The return reads up to the terminator valueToText must write.
    std::string text (const char* id, double value, int32_t maxCharacters = 32)
    {
        char buffer[64];
        std::memset (buffer, 'x', sizeof (buffer));
        EXPECT_EQ (plugin.valueToText (id, value, maxCharacters, buffer, 48), kvAaxOk);
        EXPECT_EQ (buffer[48], 'x') << "wrote past the capacity";
        return buffer;
    }
};
} // namespace

TEST_F (AaxParameters, ListsTheSixParametersInOrder)
{
    struct Expected
    {
        const char* id;
        const char* name;
        const char* shortName;
        bool discrete;
        int steps;
        double defaultValue;
    };

    // Continuous parameters report 2048 steps and the two switches report 2.
    const Expected expected[] = {
        { "dbEnable", "Enable", "Enab", true, 2, 1.0 },           { "dbMain", "Level", "Leve", false, 2048, 0.5 },
        { "dbSense", "Sense", "Sens", false, 2048, 0.0 },         { "dbAmount", "Amount", "Amou", false, 2048, 1.0 },
        { "dbSideChain", "SideChain", "Side", false, 2048, 0.0 }, { "MasterBypassID", "Master Bypass", "Mast", true, 2, 0.0 },
    };

    int32_t count = 0;
    ASSERT_EQ (plugin.countParameters (&count), kvAaxOk);
    ASSERT_EQ (count, 6);

    for (int32_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE (expected[i].id);
        KvAaxParameterInfo info;
        ASSERT_EQ (plugin.describeParameter (i, &info), kvAaxOk);
        EXPECT_STREQ (info.identifier, expected[i].id);
        EXPECT_STREQ (info.name, expected[i].name);
        EXPECT_STREQ (info.shortName, expected[i].shortName);
        EXPECT_EQ (info.isDiscrete != 0, expected[i].discrete);
        EXPECT_EQ (info.numberOfSteps, expected[i].steps);
        EXPECT_DOUBLE_EQ (info.defaultValue, expected[i].defaultValue);
        EXPECT_EQ (info.taper, kvAaxTaperLinear);
        EXPECT_EQ (info.isAutomatable, 1);
        EXPECT_EQ (info.isInverted, 0);
        // A new instance starts every parameter at its default.
        EXPECT_DOUBLE_EQ (instance.value (expected[i].id), expected[i].defaultValue);

        int32_t index = -1;
        EXPECT_EQ (plugin.findParameter (expected[i].id, &index), kvAaxOk);
        EXPECT_EQ (index, i);
    }

    KvAaxParameterInfo info;
    EXPECT_EQ (plugin.describeParameter (6, &info), kvAaxErrorInvalidParameterIndex);
    EXPECT_EQ (plugin.describeParameter (-1, &info), kvAaxErrorInvalidParameterIndex);
    EXPECT_EQ (plugin.describeParameter (0, nullptr), kvAaxErrorNullObject);
}

TEST_F (AaxParameters, ValueTextsAreTheProcessorsOwn)
{
    std::unique_ptr<juce::AudioProcessor> direct (createPluginFilter());
    const auto& directParameters = direct->getParameters();
    const char* ids[] = { "dbEnable", "dbMain", "dbSense", "dbAmount", "dbSideChain" };

    // The processor's getText with a limit of 32 is the reference for every ID and sample value.
    for (int i = 0; i < 5; ++i)
        for (double value : { 0.0, 0.123, 0.4, 0.5, 0.999, 1.0 })
            EXPECT_EQ (text (ids[i], value), directParameters[i]->getText ((float) value, 32).toStdString()) << ids[i] << " " << value;

    EXPECT_EQ (text ("dbMain", 0.5), "0.50");
    // maxCharacters limits the text to two characters even when the buffer is larger.
    EXPECT_EQ (text ("dbMain", 0.5, 2), "0.");
    EXPECT_EQ (text ("dbEnable", 1.0), "On");
    EXPECT_EQ (text ("MasterBypassID", 0.0), "Off");
    // A value beyond the range shows the same text as the end of the range.
    EXPECT_EQ (text ("dbMain", 7.0), text ("dbMain", 1.0));

    // A buffer shorter than the text gets a terminated prefix and nothing beyond it.
    char small[4] = { 'x', 'x', 'x', 'x' };
    // A capacity of 3 holds two characters and the terminator, and small[3] stays untouched.
    EXPECT_EQ (plugin.valueToText ("dbMain", 0.5, 32, small, 3), kvAaxOk);
    EXPECT_STREQ (small, "0.");
    EXPECT_EQ (small[3], 'x');

    double value = -1.0;
    EXPECT_EQ (plugin.textToValue ("dbMain", "0.25", &value), kvAaxOk);
    EXPECT_NEAR (value, 0.25, 1e-6);
    // Text beyond the range converts to the range's end.
    EXPECT_EQ (plugin.textToValue ("dbMain", "7", &value), kvAaxOk);
    EXPECT_EQ (value, 1.0);
    EXPECT_EQ (plugin.textToValue ("dbEnable", "Off", &value), kvAaxOk);
    EXPECT_EQ (value, 0.0);
}

TEST_F (AaxParameters, HostValuesReachTheProcessorWithoutEcho)
{
    // The value read back is 0.123 rather than 0.12345, so the processor may round what the host
    // sets.
    EXPECT_EQ (instance.set ("dbMain", 0.12345), kvAaxOk);
    EXPECT_NEAR (instance.value ("dbMain"), 0.123, 1e-6);
    EXPECT_EQ (instance.set ("dbEnable", 0.2), kvAaxOk);
    // On a two-state parameter, 0.2 is stored as 0.0.
    EXPECT_EQ (instance.value ("dbEnable"), 0.0);
    EXPECT_EQ (instance.set ("MasterBypassID", 1.0), kvAaxOk);
    EXPECT_EQ (instance.value ("MasterBypassID"), 1.0);

    // Out of range is limited to the range.
    EXPECT_EQ (instance.set ("dbSense", 3.5), kvAaxOk);
    EXPECT_EQ (instance.value ("dbSense"), 1.0);
    EXPECT_EQ (instance.set ("dbSense", -2.0), kvAaxOk);
    EXPECT_EQ (instance.value ("dbSense"), 0.0);

    // A change the host made itself is not reported back to it.
    EXPECT_TRUE (instance.host.reportOrder.empty());
}

TEST_F (AaxParameters, BadRequestsGetAnErrorAndChangeNothing)
{
    EXPECT_EQ (instance.set ("dbMain", 0.3), kvAaxOk);

    // NaN and infinity are refused rather than limited, and the stored 0.3 remains.
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        EXPECT_EQ (instance.set ("dbMain", bad), kvAaxErrorInvalidArgument);

    EXPECT_NEAR (instance.value ("dbMain"), 0.3, 1e-6);

    // The lookup is by exact ID: wrong case, the display name, a number and a longer text all
    // miss.
    for (const char* unknown : { "", "dbmain", "Level", "1", "dbMainX" })
    {
        SCOPED_TRACE (unknown);
        double value = 0.0;
        char buffer[16];
        int32_t index = 0;
        EXPECT_EQ (plugin.setValue (unknown, 0.5), kvAaxErrorUnknownParameter);
        EXPECT_EQ (plugin.getValue (unknown, &value), kvAaxErrorUnknownParameter);
        EXPECT_EQ (plugin.valueToText (unknown, 0.5, 8, buffer, 16), kvAaxErrorUnknownParameter);
        EXPECT_EQ (plugin.textToValue (unknown, "1", &value), kvAaxErrorUnknownParameter);
        EXPECT_EQ (plugin.findParameter (unknown, &index), kvAaxErrorUnknownParameter);
    }

    double value = 0.0;
    char buffer[16];
    // A null ID is reported as unknown, not as a null object.
    EXPECT_EQ (plugin.setValue (nullptr, 0.5), kvAaxErrorUnknownParameter);
    EXPECT_EQ (plugin.getValue ("dbMain", nullptr), kvAaxErrorNullObject);
    EXPECT_EQ (plugin.valueToText ("dbMain", 0.5, 8, nullptr, 16), kvAaxErrorNullObject);
    // A zero character limit and a zero capacity are both refused as arguments.
    EXPECT_EQ (plugin.valueToText ("dbMain", 0.5, 0, buffer, 16), kvAaxErrorInvalidArgument);
    EXPECT_EQ (plugin.valueToText ("dbMain", 0.5, 8, buffer, 0), kvAaxErrorInvalidArgument);
    EXPECT_EQ (plugin.textToValue ("dbMain", nullptr, &value), kvAaxErrorNullObject);
    EXPECT_EQ (plugin.countParameters (nullptr), kvAaxErrorNullObject);
    EXPECT_NEAR (instance.value ("dbMain"), 0.3, 1e-6);
}
