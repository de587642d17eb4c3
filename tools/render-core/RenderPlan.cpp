/*
 * Turns parsed RenderSettings into a checked plan: one Target per input with its output file,
 * format, bit depth, plot, encoding and limiter ceiling, plus the plug-in, state, side-chain and
 * loudness target they all share. create() copies the shared settings, checks the plug-in, state
 * file and side-chain, copies standard input to a temporary file when asked, then calls
 * addTarget() for each input. addTarget() runs its choose steps in a fixed order because each
 * reads fields an earlier one filled. checkOutputs() runs only once every target exists, so
 * clashes between targets can be found; the first failure stops the plan and its message names the
 * file.
 */
#include "RenderPlan.h"

#include "AudioFileLength.h"
#include "PluginLocator.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The checks go from the most to the least specific cause, so the message names the real one;
// opening a stream last catches failures that the access check alone misses.
juce::Result checkReadableFile (const juce::File& file, const juce::String& what)
{
    if (file.isDirectory())
        return juce::Result::fail (what + " " + file.getFullPathName() + ": is a folder");

    if (! file.existsAsFile())
        return juce::Result::fail (what + " " + file.getFullPathName() + ": no such file");

    if (! file.hasReadAccess())
        return juce::Result::fail (what + " " + file.getFullPathName() + ": cannot be read (permission denied)");

    // The stream lives only inside this if, so the file is closed again before rendering.
    if (const juce::FileInputStream stream (file); stream.failedToOpen())
        return juce::Result::fail (what + " " + file.getFullPathName() + ": cannot be read (" + stream.getStatus().getErrorMessage() + ")");

    return juce::Result::ok();
}

juce::String channelName (int channels)
{
    // For example 6 gives "6 channels".
    return channels == 1 ? "mono" : channels == 2 ? "stereo" : juce::String (channels) + " channels";
}
} // namespace

// create() and chooseBitDepth() both register formats here, so the formats read and the formats
// written come from the same list.
void RenderPlan::registerFormats (juce::AudioFormatManager& manager) { manager.registerBasicFormats(); }

juce::String RenderPlan::describe (const juce::File& file) { return file.getFullPathName(); }

juce::String RenderPlan::describeInput (const Target& target)
{
    return target.fromStandardInput ? juce::String ("standard input") : target.input.getFullPathName();
}

juce::String RenderPlan::describeOutput (const Target& target)
{
    return target.toStandardOutput ? juce::String ("standard output") : target.output.getFullPathName();
}

juce::Result RenderPlan::copyStandardInput()
{
    // Reading a terminal would wait for typing that never comes, so it is refused up front.
    if (::isatty (STDIN_FILENO) != 0)
        return juce::Result::fail ("input -: standard input is a terminal; pipe a file into it");

    // Read to its end into a file of its own, so a pipe is read exactly as a file is.
    standardInputCopy = std::make_shared<juce::TemporaryFile> (
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kalvoren-render-input"));
    // The shared pointer keeps the temporary copy on disk for as long as any copy of the plan
    // holds it; JUCE's TemporaryFile deletes its file when destroyed.
    auto stream = standardInputCopy->getFile().createOutputStream();

    if (stream == nullptr)
        return juce::Result::fail ("input -: cannot copy standard input to " + describe (standardInputCopy->getFile()));

    // Standard input is copied in 64 KiB chunks.
    std::vector<char> buffer (1 << 16);
    juce::int64 total = 0;

    for (;;)
    {
        // read() returns 0 at end of input and a negative value on error; an interrupted read
        // (EINTR) is simply retried.
        const auto got = ::read (STDIN_FILENO, buffer.data(), buffer.size());

        if (got == 0)
            break;

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            return juce::Result::fail ("input -: cannot read standard input: " + juce::String (std::strerror (errno)));
        }

        if (! stream->write (buffer.data(), (size_t) got))
            return juce::Result::fail ("input -: cannot copy standard input to " + describe (standardInputCopy->getFile())
                                       + " (disk full?)");

        total += got;
    }

    // Flushing first makes a write error in data still buffered show up in the status checked
    // next.
    stream->flush();

    if (stream->getStatus().failed())
        return juce::Result::fail ("input -: cannot copy standard input to " + describe (standardInputCopy->getFile()) + " (disk full?)");

    // An empty pipe is refused here rather than later as an unreadable audio file.
    if (total == 0)
        return juce::Result::fail ("input -: standard input is empty");

    return juce::Result::ok();
}

bool RenderPlan::isSameFile (const juce::File& a, const juce::File& b)
{
    // Equal paths match at once; otherwise both files must exist and share device and inode. A
    // file that does not exist yet, such as a new output, therefore only matches by path.
    if (a == b)
        return true;

    // Symbolic and hard links name the same data under another path.
    struct stat first
    {
    }, second {};
    return stat (a.getFullPathName().toRawUTF8(), &first) == 0 && stat (b.getFullPathName().toRawUTF8(), &second) == 0
           && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

juce::Result RenderPlan::create (const RenderSettings& settings, RenderPlan& plan)
{
    // These settings apply to every target and are copied unchanged.
    plan.blockSize = settings.blockSize;
    plan.force = settings.force;
    plan.audioStream = settings.audioStream;
    plan.parameters = settings.parameters;
    plan.saveState = settings.saveStateFile;
    plan.report = settings.reportFile;
    plan.stateFile = settings.stateFile;

    // A named preset fills the target first and explicit values then override it: if the preset
    // holds -14 LUFS and -1 dBTP and the user gives -16 LUFS, the target is -16 LUFS with a -1
    // dBTP ceiling.
    if (settings.loudnessLufs.has_value() || settings.loudnessPreset.isNotEmpty())
    {
        LoudnessTarget target;

        if (const auto* preset = LoudnessTarget::findPreset (settings.loudnessPreset))
        {
            target.presetName = preset->name;
            target.integratedLufs = preset->integratedLufs;
            target.truePeakDbtp = preset->truePeakDbtp;
        }

        target.integratedLufs = settings.loudnessLufs.value_or (target.integratedLufs);
        target.truePeakDbtp = settings.truePeakCeilingDbtp.value_or (target.truePeakDbtp);
        plan.loudness = target;
    }

    plan.plugin = settings.pluginFile.value_or (PluginLocator::findDefault());

    // Only the file's presence is checked here; whether it loads is found out later, when the
    // plug-in is loaded.
    if (! plan.plugin.existsAsFile())
        return juce::Result::fail ("plug-in " + describe (plan.plugin) + ": " + PluginLocator::diagnoseLoadFailure (plan.plugin));

    if (settings.stateFile.has_value())
    {
        if (auto result = checkReadableFile (*settings.stateFile, "state file"); result.failed())
            return result;

        // The whole state file is read now, so an empty file fails before any rendering starts.
        if (! settings.stateFile->loadFileAsData (plan.state) || plan.state.isEmpty())
            return juce::Result::fail ("state file " + describe (*settings.stateFile) + ": empty or unreadable");
    }

    // One format manager serves the side-chain check and every addTarget() call.
    juce::AudioFormatManager formats;
    registerFormats (formats);

    if (settings.sideChainFile.has_value())
    {
        plan.sideChain = settings.sideChainFile;

        if (auto result = checkReadableFile (*plan.sideChain, "side-chain"); result.failed())
            return result;

        // The reader is opened only to learn the channel count and is closed at the end of this
        // block; checkSideChainRate() reopens the file for each input.
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (*plan.sideChain));

        if (reader == nullptr)
            return juce::Result::fail ("side-chain " + describe (*plan.sideChain)
                                       + ": not a WAV, AIFF, FLAC or Ogg Vorbis file, or damaged");

        plan.sideChainChannels = (int) reader->numChannels;

        if (plan.sideChainChannels < 1 || plan.sideChainChannels > 2)
            return juce::Result::fail ("side-chain " + describe (*plan.sideChain) + ": has " + channelName (plan.sideChainChannels)
                                       + "; use a mono or stereo file");
    }

    // With several inputs the outputs need a folder; a name that does not exist yet is taken as a
    // folder by chooseOutput().
    if (settings.inputs.size() > 1 && settings.output.has_value() && settings.output->existsAsFile())
        return juce::Result::fail ("output " + describe (*settings.output) + ": with several inputs, -o must name a folder");

    if (settings.inputs.size() > 1 && settings.plotFile.has_value() && settings.plotFile->existsAsFile())
        return juce::Result::fail ("plot " + describe (*settings.plotFile) + ": with several inputs, --plot must name a folder");

    // A copy, so the standard-input file can be appended without changing the settings.
    auto inputs = settings.inputs;

    if (settings.inputFromStandardInput)
    {
        if (auto result = plan.copyStandardInput(); result.failed())
            return result;

        inputs.add (plan.standardInputCopy->getFile());
    }

    // Targets are added in input order, with the standard-input copy last; the first failing input
    // stops the plan.
    for (const auto& input : inputs)
        if (auto result = plan.addTarget (settings, input, formats); result.failed())
            return result;

    // Run after all targets exist, so two inputs that would write the same file are caught.
    return plan.checkOutputs (settings);
}

juce::Result RenderPlan::addTarget (const RenderSettings& settings, const juce::File& input, juce::AudioFormatManager& formats)
{
    // The reader is kept until chooseBitDepth(), which needs the input's sample format; it stays
    // null for inputs only FFmpeg reads.
    std::unique_ptr<juce::AudioFormatReader> reader;
    Target target;

    target.fromStandardInput = settings.inputFromStandardInput;
    target.toStandardOutput = settings.outputToStandardOutput;

    // Order matters: the rate check needs the input's sample rate, encoding needs the format
    // chosen with the output, the bit depth needs to know whether there is an encoding, and the
    // limiter needs both.
    if (auto result = readInput (input, settings, formats, reader, target); result.failed())
        return result;

    if (auto result = checkSideChainRate (target, formats); result.failed())
        return result;

    if (auto result = chooseOutput (settings, target); result.failed())
        return result;

    if (auto result = choosePlot (settings, target); result.failed())
        return result;

    if (auto result = chooseEncoding (settings, target); result.failed())
        return result;

    if (auto result = chooseBitDepth (settings, reader.get(), target); result.failed())
        return result;

    chooseLimiter (settings, target);
    targets.add (target);
    return juce::Result::ok();
}

juce::Result RenderPlan::readInput (const juce::File& input,
                                    const RenderSettings& settings,
                                    juce::AudioFormatManager& formats,
                                    std::unique_ptr<juce::AudioFormatReader>& reader,
                                    Target& target)
{
    const auto name = target.fromStandardInput ? juce::String ("standard input") : describe (input);

    if (auto result = checkReadableFile (input, "input"); result.failed())
        return result;

    // A null reader means JUCE does not know the format, and the FFmpeg path below is tried
    // instead.
    reader.reset (formats.createReaderFor (input));
    target.input = input;

    if (reader != nullptr)
    {
        // Files JUCE reads hold a single stream, so any stream number above 0 is refused.
        if (settings.audioStream > 0)
            return juce::Result::fail ("input " + name + ": holds 1 audio stream, numbered from 0");

        target.sampleRate = reader->sampleRate;
        target.channels = (int) reader->numChannels;
        // The frame count reported by AudioFileLength::framesPresent() is kept apart from the
        // count the header states.
        target.length = AudioFileLength::framesPresent (formats, input, *reader);
        target.headerLength = reader->lengthInSamples;
    }
    else
    {
        // Everything else FFmpeg's libraries read, found from the bytes.
        std::unique_ptr<MediaInput> media;

        if (auto result = MediaInput::open (input, settings.audioStream, media); result.failed())
            return juce::Result::fail ("input " + name + ": " + result.getErrorMessage());

        target.media = media->getInfo();
        target.sampleRate = target.media->sampleRate;
        target.channels = target.media->channels;
        // The estimate is raised to at least 1 frame, so an unknown length does not fail the
        // "contains no audio" check; the sample rate is still checked.
        target.length = juce::jmax ((juce::int64) 1, target.media->estimatedFrames);
    }

    if (target.channels < 1 || target.channels > 2)
        return juce::Result::fail ("input " + name + ": has " + channelName (target.channels) + "; use a mono or stereo file");

    if (target.length <= 0 || target.sampleRate <= 0.0)
        return juce::Result::fail ("input " + name + ": contains no audio");

    return juce::Result::ok();
}

juce::Result RenderPlan::checkSideChainRate (const Target& target, juce::AudioFormatManager& formats) const
{
    if (! sideChain.has_value())
        return juce::Result::ok();

    const std::unique_ptr<juce::AudioFormatReader> sideChainReader (formats.createReaderFor (*sideChain));

    // Rates must match exactly, since nothing is resampled: a 48000 Hz side-chain with a 44100 Hz
    // input fails. An unreadable side-chain is reported with a rate of 0.
    if (sideChainReader == nullptr || sideChainReader->sampleRate != target.sampleRate)
        return juce::Result::fail ("side-chain " + describe (*sideChain) + ": sample rate "
                                   + juce::String (sideChainReader != nullptr ? sideChainReader->sampleRate : 0.0) + " Hz differs from "
                                   + juce::String (target.sampleRate) + " Hz of input " + describe (target.input));

    return juce::Result::ok();
}

juce::Result RenderPlan::chooseOutput (const RenderSettings& settings, Target& target)
{
    const auto& input = target.input;
    // Lower-cased without the dot, so "Take.FLAC" gives "flac".
    const auto inputExtension = input.getFileExtension().toLowerCase().trimCharactersAtStart (".");
    // FFmpeg inputs let MediaFormatChoice pick the output kind; of the files JUCE reads, FLAC
    // stays FLAC and every other kind becomes WAV.
    const auto sameKind = target.media.has_value()   ? MediaFormatChoice::sameKindOfFile (*target.media, inputExtension)
                          : inputExtension == "flac" ? juce::String ("flac")
                                                     : juce::String ("wav");

    // The temporary name is made unique within the temp folder, so concurrent runs do not write
    // over each other.
    if (target.toStandardOutput)
    {
        // Written whole to a file of its own first, then to standard output, so its header is complete.
        target.formatName = settings.format.isNotEmpty() ? settings.format : sameKind;
        target.output = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("kalvoren-render-output", "." + target.formatName, false);
        return juce::Result::ok();
    }

    const bool severalInputs = settings.inputs.size() > 1;
    // -o counts as a folder with several inputs, when the settings mark it as one, or when it
    // already is a directory.
    const bool outputIsFolder = settings.output.has_value() && (severalInputs || settings.outputIsFolder || settings.output->isDirectory());

    if (settings.output.has_value() && ! outputIsFolder)
    {
        target.output = *settings.output;
        // The format comes from the output's extension, so "mix.MP3" gives "mp3"; only a missing
        // extension is refused here.
        target.formatName = target.output.getFileExtension().toLowerCase().trimCharactersAtStart (".");

        if (target.formatName.isEmpty())
            return juce::Result::fail ("output " + describe (target.output) + ": unsupported output format, name it ."
                                       + MediaFormatChoice::formatNames().joinIntoString (", .") + " or as the input");

        // An explicit --format must agree with the extension the output name carries.
        if (settings.format.isNotEmpty() && settings.format != target.formatName)
            return juce::Result::fail ("output " + describe (target.output) + ": the name says " + target.formatName + " but --format says "
                                       + settings.format);

        return juce::Result::ok();
    }

    // Standard input has no file name to build an output name from.
    if (target.fromStandardInput && ! outputIsFolder)
        return juce::Result::fail ("input -: name the output with -o (- for standard output)");

    target.formatName = settings.format.isNotEmpty() ? settings.format : sameKind;
    // In a folder the result keeps the input's base name; beside the input it gets a suffix so it
    // cannot take the input's name, e.g. a WAV input "take.wav" yields "out/take.wav" or "take-"
    // plus the suffix.
    const auto name = input.getFileNameWithoutExtension() + (outputIsFolder ? "" : "-kalvoren") + "." + target.formatName;
    target.output = outputIsFolder ? settings.output->getChildFile (name) : input.getSiblingFile (name);
    return juce::Result::ok();
}

juce::Result RenderPlan::chooseEncoding (const RenderSettings& settings, Target& target)
{
    // Formats not written through FFmpeg are lossless and take a bit depth instead of a bit rate.
    if (! MediaFormatChoice::isWrittenByFfmpeg (target.formatName))
    {
        if (settings.bitRate > 0)
            return juce::Result::fail ("--bitrate: " + target.formatName.toUpperCase() + " is lossless and has no bit rate");

        return juce::Result::ok();
    }

    // Encoded formats have no bit depth, so --bit-depth is refused for them.
    if (settings.bitDepth != 0)
        return juce::Result::fail ("--bit-depth: " + target.formatName.toUpperCase() + " has no bit depth; it is for WAV and FLAC");

    MediaFormatChoice choice;

    // Codec settings come from the format, the FFmpeg input's details when there are any, the
    // sample rate, the channels and the requested bit rate.
    if (auto result = MediaFormatChoice::choose (target.formatName,
                                                 target.media.has_value() ? &*target.media : nullptr,
                                                 target.sampleRate,
                                                 target.channels,
                                                 settings.bitRate,
                                                 choice);
        result.failed())
        return juce::Result::fail ("output " + describeOutput (target) + ": " + result.getErrorMessage());

    target.encoding = choice;
    return juce::Result::ok();
}

juce::Result RenderPlan::choosePlot (const RenderSettings& settings, Target& target)
{
    if (! settings.plotFile.has_value())
        return juce::Result::ok();

    // With several inputs or an existing folder, each plot is named after its input: "take.wav"
    // gives "take.png" in that folder.
    if (settings.inputs.size() > 1 || settings.plotFile->isDirectory())
        target.plot = settings.plotFile->getChildFile (target.input.getFileNameWithoutExtension() + ".png");
    else if (! settings.plotFile->hasFileExtension (".png"))
        return juce::Result::fail ("plot " + describe (*settings.plotFile) + ": name it .png");
    else
        target.plot = settings.plotFile;

    return juce::Result::ok();
}

juce::Result RenderPlan::chooseBitDepth (const RenderSettings& settings, const juce::AudioFormatReader* reader, Target& target)
{
    if (target.encoding.has_value())
    {
        // Recording 32 bits for encoded output keeps chooseLimiter() from treating it as a reduced
        // depth; encoded output triggers the limiter by its own condition.
        target.bitDepth = 32; // the encoder takes the float signal as it is
        return juce::Result::ok();
    }

    juce::AudioFormatManager writers;
    registerFormats (writers);
    auto* writerFormat = writers.findFormatForFileExtension (target.formatName);
    const auto depths = writerFormat->getPossibleBitDepths();
    // A lossy decode has no bit depth of its own; 24 bits keep all it holds at half the size of float.
    const bool lossy = reader != nullptr ? reader->getFormatName().containsIgnoreCase ("Ogg") : target.media->lossy;
    // The input's depth: 24 for lossy inputs; for FFmpeg inputs their bits per sample, or 24 when
    // that is 0; 32 for floating-point files; otherwise the file's own bit depth.
    const int inputDepth = lossy                           ? 24
                           : reader == nullptr             ? (target.media->bitsPerSample > 0 ? target.media->bitsPerSample : 24)
                           : reader->usesFloatingPointData ? 32
                                                           : (int) reader->bitsPerSample;

    if (settings.bitDepth != 0)
    {
        // The error quotes the first and last entries of the format's list as its range.
        if (! depths.contains (settings.bitDepth))
            return juce::Result::fail ("--bit-depth " + juce::String (settings.bitDepth) + ": " + target.formatName.toUpperCase()
                                       + " holds " + juce::String (depths[0]) + " to " + juce::String (depths[depths.size() - 1])
                                       + " bits");

        target.bitDepth = settings.bitDepth;
        return juce::Result::ok();
    }

    // The input's depth, or the nearest deeper one the output format holds.
    target.bitDepth = depths[depths.size() - 1];

    for (auto depth : depths)
        if (depth >= inputDepth)
        {
            target.bitDepth = depth;
            break;
        }

    return juce::Result::ok();
}

void RenderPlan::chooseLimiter (const RenderSettings& settings, Target& target) const
{
    // The limiter counts as asked for when it is switched on or a true-peak ceiling is given.
    const bool limiterAskedFor = settings.limiter.value_or (false) || settings.truePeakCeilingDbtp.has_value();

    // Only an explicit "off" disables it; otherwise it runs for a loudness target, output below 32
    // bits, encoded output or an explicit request, so float WAV with no options gets none. The
    // loudness ceiling already holds any explicit ceiling, merged in create().
    if (settings.limiter.value_or (true)
        && (loudness.has_value() || target.bitDepth < 32 || target.encoding.has_value() || limiterAskedFor))
        target.limiterCeilingDbtp =
            loudness.has_value() ? loudness->truePeakDbtp : settings.truePeakCeilingDbtp.value_or (LoudnessTarget::defaultCeilingDbtp);
}

juce::Result RenderPlan::checkOutputs (const RenderSettings& settings) const
{
    // Each accepted path is remembered so later ones can be compared with it.
    juce::Array<juce::File> written;

    const auto checkWritable = [&] (const juce::File& file, const juce::String& what) -> juce::Result
    {
        // isSameFile() follows links, so an output reached through a link to an input is refused
        // too.
        for (const auto& target : targets)
            if (isSameFile (file, target.input))
                return juce::Result::fail (what + " " + describe (file) + ": is an input; refusing to overwrite it");

        if (sideChain.has_value() && isSameFile (file, *sideChain))
            return juce::Result::fail (what + " " + describe (file) + ": is the side-chain input; refusing to overwrite it");

        if (settings.stateFile.has_value() && isSameFile (file, *settings.stateFile))
            return juce::Result::fail (what + " " + describe (file) + ": is the state file being read; refusing to overwrite it");

        for (const auto& other : written)
            if (isSameFile (file, other))
                return juce::Result::fail (what + " " + describe (file) + ": two results would be written to the same file");

        if (file.isDirectory())
            return juce::Result::fail (what + " " + describe (file) + ": is a folder");

        // --force allows replacing an existing file but not any of the clashes checked above.
        if (file.exists() && ! force)
            return juce::Result::fail (what + " " + describe (file) + ": already exists (use --force to replace it)");

        // exists() follows links; the result is moved onto the name itself, which a dangling link holds.
        if (struct stat link {}; ! force && lstat (file.getFullPathName().toRawUTF8(), &link) == 0)
            return juce::Result::fail (what + " " + describe (file)
                                       + ": already exists as a link to a missing file (use --force to replace it)");

        // The folder checks below cover the parent of the file to be written.
        const auto folder = file.getParentDirectory();

        if (folder.existsAsFile())
            return juce::Result::fail (what + " " + describe (file) + ": " + describe (folder) + " is a file, not a folder");

        // A missing output folder is created for a folder given with -o; elsewhere it is a typo.
        const bool folderWillBeCreated =
            settings.output.has_value() && (folder == *settings.output || (settings.plotFile.has_value() && folder == *settings.plotFile));

        if (! folder.isDirectory() && ! folderWillBeCreated)
            return juce::Result::fail (what + " " + describe (file) + ": folder " + describe (folder) + " does not exist");

        // A folder that does not exist yet is not checked for write access here.
        if (folder.isDirectory() && ! folder.hasWriteAccess())
            return juce::Result::fail (what + " " + describe (file) + ": folder " + describe (folder) + " is not writable");

        // A file is recorded only after passing every check.
        written.add (file);
        return juce::Result::ok();
    };

    // Outputs and plots are checked target by target, then the saved state and the report, so a
    // later path that repeats an earlier one is reported as two results written to the same file.
    for (const auto& target : targets)
    {
        if (auto result = checkWritable (target.output, "output"); result.failed())
            return result;

        if (target.plot.has_value())
            if (auto result = checkWritable (*target.plot, "plot"); result.failed())
                return result;
    }

    if (saveState.has_value())
        if (auto result = checkWritable (*saveState, "saved state"); result.failed())
            return result;

    // The report is checked last; its result is the overall result.
    if (report.has_value())
        return checkWritable (*report, "report");

    return juce::Result::ok();
}
