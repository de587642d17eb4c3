#include <gtest/gtest.h>

#include "editor/ZoomPreference.h"

namespace
{
class ZoomPreferenceFile : public testing::Test
{
protected:
    ~ZoomPreferenceFile() override { folder.deleteRecursively(); }

    // A folder that does not exist yet, as for a user who never chose a zoom.
    const juce::File folder { juce::File::createTempFile ("kalvoren-zoom") };
    const juce::File file { folder.getChildFile ("VARNE-AUDIO").getChildFile ("Kalvoren.settings") };
};
} // namespace

TEST_F (ZoomPreferenceFile, IsOneHundredPercentUntilTheUserChoosesAndThenWhatTheyChose)
{
    EXPECT_EQ (ZoomPreference (file).load(), 100);

    for (const auto percent : ZoomPreference::choices)
    {
        SCOPED_TRACE (percent);
        ASSERT_TRUE (ZoomPreference (file).save (percent));
        EXPECT_EQ (ZoomPreference (file).load(), percent);
    }
}

TEST_F (ZoomPreferenceFile, IgnoresWhatIsNotOneOfTheChoicesAndCanStillSaveOverIt)
{
    const char* const stored[] = {
        "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"editorZoomPercent\" val=\"250\"/></PROPERTIES>",
        "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"editorZoomPercent\" val=\"200 %\"/></PROPERTIES>",
        "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"editorZoomPercent\" val=\"-200\"/></PROPERTIES>",
        "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"someOtherSetting\" val=\"200\"/></PROPERTIES>",
        "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"editorZoomPer",
        "not a settings file at all",
    };

    for (const auto* text : stored)
    {
        SCOPED_TRACE (text);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text));
        EXPECT_EQ (ZoomPreference (file).load(), 100);

        ASSERT_TRUE (ZoomPreference (file).save (300));
        EXPECT_EQ (ZoomPreference (file).load(), 300);
    }
}

TEST (ZoomPreference, LivesInTheUsersOwnApplicationDataFolder)
{
    const auto file = ZoomPreference::defaultFile();
    EXPECT_EQ (file.getFileName(), "Kalvoren.settings");
    EXPECT_TRUE (file.isAChildOf (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)));
}
