#include "RenderFixture.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr juce::int64 pageSize = 4096;

juce::int64 wholePages (juce::int64 bytes) { return (bytes + pageSize - 1) / pageSize * pageSize; }

/** A tmpfs of a given size on a folder, for as long as the object lives. */
class SmallDisk
{
public:
    SmallDisk (const juce::File& folder, juce::int64 bytes)
        : mountPoint (folder)
    {
        mountPoint.createDirectory();
        const auto options = "size=" + std::to_string (bytes);

        if (::mount ("tmpfs", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", 0, options.c_str()) == 0)
            mounted = true;
        else
            problem = std::strerror (errno);
    }

    ~SmallDisk()
    {
        if (mounted)
            ::umount2 (mountPoint.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    bool isMounted() const noexcept { return mounted; }
    const std::string& getProblem() const noexcept { return problem; }

    /** Everything on it, hidden files included. */
    juce::StringArray list() const
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (mountPoint, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());

        return names;
    }

private:
    const juce::File mountPoint;
    bool mounted = false;
    std::string problem;
};

struct DiskFullCase
{
    friend void PrintTo (const DiskFullCase& testCase, std::ostream* stream) { *stream << testCase.name; }

    const char* name;
    std::vector<std::string> options;
    bool writesFloatCopy; // beside the output, while the output is written
    juce::int64 shortfall; // of the space the render needs; 0: just enough
};

class RenderDiskFull : public RenderFixture, public ::testing::WithParamInterface<DiskFullCase>
{
protected:
    juce::StringArray arguments (const juce::File& output) const
    {
        juce::StringArray all { file ("in.wav").getFullPathName(), "-o", output.getFullPathName(), "--quiet" };

        for (const auto& option : GetParam().options)
            all.add (option);

        return all;
    }
};
} // namespace

// The disk fills up as the render ends, where only the writers' last buffered writes and
// the final header remain to be written: the run must fail, not leave a short file that
// claims to be whole.
TEST_P (RenderDiskFull, FailsClearlyAndLeavesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a full disk is made with a small tmpfs, which only root may mount";

    const auto& testCase = GetParam();
    // Float input: the float copy of the two-stage render is the size of the input file. The
    // length leaves a short last block, which the writers hold in their buffers until the end.
    write (file ("in.wav"), speech (2, rate, 3.5, 21), rate, 32);

    const auto reference = render (arguments (file ("reference.wav")));
    ASSERT_EQ (reference.exitCode, 0) << reference.errors;

    const auto needed =
        wholePages (file ("reference.wav").getSize()) + (testCase.writesFloatCopy ? wholePages (file ("in.wav").getSize()) : 0);
    const SmallDisk disk (file ("disk"), needed - testCase.shortfall);

    if (! disk.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.getProblem();

    const auto output = file ("disk").getChildFile ("out.wav");
    const auto result = render (arguments (output));

    if (testCase.shortfall == 0)
    {
        ASSERT_EQ (result.exitCode, 0) << result.errors;
        EXPECT_EQ (output.getSize(), file ("reference.wav").getSize());
        EXPECT_EQ (disk.list(), juce::StringArray ({ "out.wav" }));
        return;
    }

    EXPECT_EQ (result.exitCode, 1) << result.errors;
    EXPECT_TRUE (result.errors.contains ("kalvoren-render: error: ")) << result.errors;
    EXPECT_TRUE (result.errors.contains ("No space left on device")) << result.errors;
    EXPECT_EQ (disk.list(), juce::StringArray()) << "left behind";
}

INSTANTIATE_TEST_SUITE_P (
    Cases,
    RenderDiskFull,
    ::testing::Values (DiskFullCase { "DirectJustFits", {}, false, 0 },
                       DiskFullCase { "DirectShortByAPage", {}, false, pageSize },
                       DiskFullCase { "DirectShortBy20KB", {}, false, 5 * pageSize },
                       DiskFullCase { "TwoStagesJustFit", { "--loudness", "-20", "--bit-depth", "16" }, true, 0 },
                       DiskFullCase { "TwoStagesShortByAPage", { "--loudness", "-20", "--bit-depth", "16" }, true, pageSize },
                       DiskFullCase { "TwoStagesShortBy20KB", { "--loudness", "-20", "--bit-depth", "16" }, true, 5 * pageSize }),
    [] (const auto& info) { return std::string (info.param.name); });
