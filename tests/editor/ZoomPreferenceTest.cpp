#include <gtest/gtest.h>

#include "editor/ZoomPreference.h"

#include <sys/stat.h>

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

// The file is the user's, but anything may have written it, and every editor reads it as it
// opens. Declared entities once crashed every editor, and JUCE's settings reader tried its
// binary and compressed formats first, whatever the file was meant to hold.
TEST_F (ZoomPreferenceFile, WhateverTheFileHoldsTheEditorOpensAtOneHundredPercent)
{
    const auto settings = [] (const juce::String& prolog, const juce::String& value)
    {
        const auto text = prolog + "<PROPERTIES><VALUE name=\"editorZoomPercent\" val=\"" + value + "\"/></PROPERTIES>";
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    };

    juce::MemoryBlock binary;
    {
        juce::MemoryOutputStream out (binary, false);
        out.writeInt (juce::ByteOrder::littleEndianInt ("PROP"));
        out.writeInt (1);
        out.writeString ("editorZoomPercent");
        out.writeString ("200");
    }

    // A valid setting padded with a long comment, beyond any file the product writes.
    const auto huge = settings ("<!--" + juce::String::repeatedString ("padding ", 100000) + "-->", "200");
    const juce::uint8 invalidUtf8[] = { '<', 'P', 0xff, 0xfe, '>' };

    const struct
    {
        const char* description;
        juce::MemoryBlock content;
    } cases[] = {
        { "an entity defined by itself", settings ("<!DOCTYPE p [<!ENTITY z \"&z;\">]>", "&z;") },
        { "a declared entity holding a choice", settings ("<!DOCTYPE p [<!ENTITY z \"200\">]>", "&z;") },
        { "a processing instruction", settings ("<?xml version=\"1.0\"?><?php echo 1; ?>", "200") },
        { "JUCE's binary settings format", binary },
        { "a file far larger than a setting", huge },
        { "invalid UTF-8", juce::MemoryBlock (invalidUtf8, sizeof (invalidUtf8)) },
        { "an empty file", {} },
    };

    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        ASSERT_TRUE (file.replaceWithData (c.content.getData(), c.content.getSize()));
        EXPECT_EQ (ZoomPreference (file).load(), 100);
    }

    // A folder where the file should be.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());
    EXPECT_EQ (ZoomPreference (file).load(), 100);
}

TEST_F (ZoomPreferenceFile, ReadsTheFilesEarlierVersionsWrote)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"editorZoomPercent\" val=\"150\"/>\n</PROPERTIES>\n"));
    EXPECT_EQ (ZoomPreference (file).load(), 150);
}

namespace
{
/** Collects what is written to JUCE's log while it exists. */
struct CapturedLog : juce::Logger
{
    CapturedLog() { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;
};

bool ownerMayWrite (const juce::File& file)
{
    struct stat status
    {
    };
    return stat (file.getFullPathName().toRawUTF8(), &status) == 0 && (status.st_mode & S_IWUSR) != 0;
}
} // namespace

// Saving used to replace the file with a new one, which made a file the user had made
// read-only writable again, and a failed save went unnoticed.
TEST_F (ZoomPreferenceFile, ASaveKeepsAReadOnlyFileReadOnlyAndAFailedSaveIsLogged)
{
    ASSERT_TRUE (ZoomPreference (file).save (150));
    ASSERT_TRUE (file.setReadOnly (true));

    {
        CapturedLog log;
        const bool saved = ZoomPreference (file).save (300);

        EXPECT_FALSE (ownerMayWrite (file));
        // Only an administrator may write a read-only file; anyone else is refused and told.
        EXPECT_EQ (ZoomPreference (file).load(), saved ? 300 : 150);
        EXPECT_EQ (log.lines.size(), saved ? 0 : 1) << log.lines.joinIntoString ("\n");
    }

    ASSERT_TRUE (file.setReadOnly (false));

    const juce::File settingsAsFolder = folder.getChildFile ("settings-folder");
    const juce::File folderAsFile = folder.getChildFile ("plain-file");
    ASSERT_TRUE (settingsAsFolder.createDirectory());
    ASSERT_TRUE (folderAsFile.replaceWithText ("not a folder"));

    for (const auto& target : { settingsAsFolder, folderAsFile.getChildFile ("Kalvoren.settings") })
    {
        SCOPED_TRACE (target.getFullPathName());
        CapturedLog log;
        EXPECT_FALSE (ZoomPreference (target).save (200));
        ASSERT_EQ (log.lines.size(), 1);
        EXPECT_TRUE (log.lines[0].contains (target.getFullPathName())) << log.lines[0];
    }
}

TEST (ZoomPreference, LivesInTheUsersOwnApplicationDataFolder)
{
    const auto file = ZoomPreference::defaultFile();
    EXPECT_EQ (file.getFileName(), "Kalvoren.settings");
    EXPECT_TRUE (file.isAChildOf (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)));
}
