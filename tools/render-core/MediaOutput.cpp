/*
 * Encodes planar float audio with FFmpeg into a container chosen by muxer name, and can carry the
 * source file's tags, chapters, cover pictures and other streams across. create() builds the
 * pieces in a fixed order: the frame and packets, the output context, the optional source, the
 * encoder, the streams, the opened file and the header. write() fills one reusable frame and sends
 * it each time it reaches the encoder's frame size. sendFrame() drains the encoder, and before
 * each audio packet copyPacketsUntil() writes the source's packets up to that packet's time, so
 * both kinds reach the muxer interleaved. finish() sends the short last frame, flushes the
 * encoder, copies the rest of the source and writes the trailer.
 */
#include "MediaOutput.h"

#include "MediaInput.h"
#include "MediaSamples.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace
{
// Tries the named encoder library first and falls back to FFmpeg's default encoder for the ID when
// that library is not built in; other codecs, AAC among them, go straight to the default.
const AVCodec* findEncoder (int codecId)
{
    // FFmpeg's own AAC encoder; LAME and libopus where FFmpeg has weaker encoders of its own.
    const char* preferred = codecId == AV_CODEC_ID_MP3      ? "libmp3lame"
                            : codecId == AV_CODEC_ID_OPUS   ? "libopus"
                            : codecId == AV_CODEC_ID_VORBIS ? "libvorbis"
                                                            : nullptr;

    if (preferred != nullptr)
        if (const auto* encoder = avcodec_find_encoder_by_name (preferred))
            return encoder;

    return avcodec_find_encoder ((AVCodecID) codecId);
}

/** Containers that hold cover pictures beside audio. */
bool holdsPictures (const juce::String& muxerName)
{
    // The muxer name must match exactly, so "ogg" or "opus" never carries a picture stream unless
    // copyOtherStreams is set.
    return juce::StringArray { "mp3", "ipod", "mp4", "mov", "matroska" }.contains (muxerName);
}
} // namespace

MediaOutput::MediaOutput (const Settings& settingsToUse)
    : settings (settingsToUse)
{
}

// A failed create() also ends here, so each member may still be null; FFmpeg's free functions
// accept null pointers. pb is null again after finish() has closed it, so a finished file is not
// closed twice.
MediaOutput::~MediaOutput()
{
    if (output != nullptr)
    {
        if (output->pb != nullptr)
            avio_closep (&output->pb);

        // Also frees the streams and chapters that addStreams() attached to the context.
        avformat_free_context (output);
    }

    avformat_close_input (&source);
    avcodec_free_context (&encoder);
    av_frame_free (&frame);
    av_packet_free (&packet);
    av_packet_free (&copied);
}

// An encoder that lists no sample rates takes any rate. Otherwise the rate, truncated to int, must
// appear in the zero-terminated list. For example, a 32000 Hz input against a list of 44100 and
// 48000 fails, and the message names both.
juce::Result MediaOutput::checkEncoder (int codecId, double sampleRate, int channels)
{
    const auto* codec = findEncoder (codecId);
    const juce::String name = avcodec_get_name ((AVCodecID) codecId);

    if (codec == nullptr)
        return juce::Result::fail ("FFmpeg cannot encode " + name + " here; choose another output with --format");

    if (codec->supported_samplerates != nullptr)
    {
        juce::StringArray rates;

        for (const int* rate = codec->supported_samplerates; *rate != 0; ++rate)
        {
            if (*rate == (int) sampleRate)
                return juce::Result::ok();

            rates.add (juce::String (*rate));
        }

        return juce::Result::fail (name + " holds only " + rates.joinIntoString (", ") + " Hz and the tool keeps the input's "
                                   + juce::String (sampleRate) + " Hz; choose another output with --format");
    }

    if (channels < 1 || channels > 2)
        return juce::Result::fail ("only mono and stereo are written");

    return juce::Result::ok();
}

juce::Result MediaOutput::fail (const juce::String& what, int errorCode) const
{
    // Builds messages such as "cannot write <path>: <FFmpeg's description of the error>".
    return juce::Result::fail (what + " " + settings.file.getFullPathName() + ": " + MediaInput::describeError (errorCode));
}

juce::Result MediaOutput::create (const Settings& settings, std::unique_ptr<MediaOutput>& result)
{
    // The unique_ptr owns the partly built object, so any early return frees it through the
    // destructor; result is only assigned once the header is written.
    std::unique_ptr<MediaOutput> created (new MediaOutput (settings));
    created->frame = av_frame_alloc();
    created->packet = av_packet_alloc();
    created->copied = av_packet_alloc();

    if (created->frame == nullptr || created->packet == nullptr || created->copied == nullptr)
        return juce::Result::fail ("out of memory");

    const auto path = settings.file.getFullPathName().toStdString();

    // The muxer comes from settings.muxerName, not from the file's extension. Nothing is created
    // on disk until avio_open below.
    if (const int status = avformat_alloc_output_context2 (&created->output, nullptr, settings.muxerName.toRawUTF8(), path.c_str());
        status < 0)
        return created->fail ("cannot write", status);

    // Opened before addStreams(), which reads its tags, chapters and streams. If it cannot be
    // opened, the output is written without them.
    if (settings.source.has_value())
        if (auto opened = MediaInput::openContainer (*settings.source, created->source); opened.failed())
            created->source = nullptr; // a source FFmpeg cannot read has no tags to carry

    // openEncoder() reads output->oformat for the global-header flag, so it must follow the
    // context allocation.
    if (auto opened = created->openEncoder(); opened.failed())
        return opened;

    // addStreams() copies the opened encoder's parameters into the audio stream, so it must follow
    // openEncoder().
    if (auto added = created->addStreams(); added.failed())
        return added;

    if (const int status = avio_open (&created->output->pb, path.c_str(), AVIO_FLAG_WRITE); status < 0)
        return created->fail ("cannot write", status);

    AVDictionary* options = nullptr;

    // ID3v2.3 is the version podcast apps read; FFmpeg writes the LAME header (encoder delay
    // and padding) by default, so players trim the output gaplessly.
    if (settings.muxerName == "mp3")
        av_dict_set (&options, "id3v2_version", "3", 0);

    // avformat_write_header removes the options it used; whatever remains is freed next.
    const int status = avformat_write_header (created->output, &options);
    av_dict_free (&options);

    if (status < 0)
        return created->fail ("cannot write", status);

    created->headerWritten = true;
    result = std::move (created);
    return juce::Result::ok();
}

// Opens the encoder at the settings' rate and channel count, then sizes the single frame that
// write() refills for every block.
juce::Result MediaOutput::openEncoder()
{
    const auto* codec = findEncoder (settings.codecId);

    if (auto checked = checkEncoder (settings.codecId, settings.sampleRate, settings.channels); checked.failed())
        return checked;

    encoder = avcodec_alloc_context3 (codec);

    if (encoder == nullptr)
        return juce::Result::fail ("out of memory");

    encoder->sample_rate = (int) settings.sampleRate;
    // A time base of one sample makes a pts a sample count, which is what write() and finish() put
    // into frame->pts.
    encoder->time_base = { 1, (int) settings.sampleRate };
    encoder->bit_rate = settings.bitRate;
    av_channel_layout_default (&encoder->ch_layout, settings.channels);
    // Falls back to the encoder's first listed format, or to planar float when it lists none; the
    // loop below prefers a float format if one is listed.
    encoder->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;

    // Float where the encoder takes it: nothing is rounded before the encoder's own work.
    for (const auto* format = codec->sample_fmts; format != nullptr && *format != AV_SAMPLE_FMT_NONE; ++format)
        if (*format == AV_SAMPLE_FMT_FLTP || *format == AV_SAMPLE_FMT_FLT)
        {
            encoder->sample_fmt = *format;
            break;
        }

    // Containers with this flag want the codec's setup data in the header, not in the stream.
    if ((output->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    if (const int status = avcodec_open2 (encoder, codec, nullptr); status < 0)
        return fail ("cannot encode " + juce::String (codec->name) + " into", status);

    frame->format = encoder->sample_fmt;
    frame->sample_rate = encoder->sample_rate;
    // An encoder that takes any frame size reports 0, so such frames hold 1024 samples.
    frame->nb_samples = encoder->frame_size > 0 ? encoder->frame_size : 1024;

    // The buffer is allocated once here and reused for every frame.
    if (av_channel_layout_copy (&frame->ch_layout, &encoder->ch_layout) < 0 || av_frame_get_buffer (frame, 0) < 0)
        return juce::Result::fail ("out of memory");

    return juce::Result::ok();
}

juce::Result MediaOutput::addStreams()
{
    // The encoded audio is the first stream added, and audioStream records its index.
    auto* stream = avformat_new_stream (output, nullptr);

    if (stream == nullptr || avcodec_parameters_from_context (stream->codecpar, encoder) < 0)
        return juce::Result::fail ("out of memory");

    stream->time_base = encoder->time_base;
    audioStream = stream->index;

    if (source == nullptr)
        return juce::Result::ok();

    // File-level tags go over unchanged. outputStreamFor starts with -1 for every source stream,
    // which marks it as not copied.
    av_dict_copy (&output->metadata, source->metadata, 0);
    outputStreamFor.assign (source->nb_streams, -1);

    for (unsigned int index = 0; index < source->nb_streams; ++index)
    {
        const auto* from = source->streams[index];

        // The levelled source stream is not copied: its tags and disposition move onto the new
        // audio stream.
        if ((int) index == settings.sourceStreamIndex)
        {
            av_dict_copy (&stream->metadata, from->metadata, 0);
            av_dict_set (&stream->metadata, "encoder", nullptr, 0); // names the old encoder, not this one
            stream->disposition = from->disposition;
            continue;
        }

        const bool picture = (from->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;

        // Without copyOtherStreams, only an attached picture is kept, and only when the container
        // holds pictures.
        if (! settings.copyOtherStreams && ! (picture && holdsPictures (settings.muxerName)))
            continue;

        auto* to = avformat_new_stream (output, nullptr);

        if (to == nullptr || avcodec_parameters_copy (to->codecpar, from->codecpar) < 0)
            return juce::Result::fail ("out of memory");

        // The source container's tag may not be valid in the new container.
        to->codecpar->codec_tag = 0; // the container chooses its own tag for the codec
        to->time_base = from->time_base;
        to->disposition = from->disposition;
        to->avg_frame_rate = from->avg_frame_rate;
        to->r_frame_rate = from->r_frame_rate;
        to->sample_aspect_ratio = from->sample_aspect_ratio;
        av_dict_copy (&to->metadata, from->metadata, 0);
        // copyPacketsUntil() relies on this mapping to route each source packet; streams left at
        // -1 have their packets dropped.
        outputStreamFor[index] = to->index;
    }

    // Ogg keeps its comments on the stream, so a file's tags from another container go there.
    if (settings.muxerName == "ogg" || settings.muxerName == "opus")
        av_dict_copy (&stream->metadata, source->metadata, AV_DICT_DONT_OVERWRITE);

    // Chapters keep their times and titles.
    if (source->nb_chapters > 0)
    {
        // nb_chapters grows as each chapter is attached, so a failure partway leaves only filled
        // entries for avformat_free_context to free.
        output->chapters = (AVChapter**) av_calloc (source->nb_chapters, sizeof (AVChapter*));

        if (output->chapters == nullptr)
            return juce::Result::fail ("out of memory");

        for (unsigned int index = 0; index < source->nb_chapters; ++index)
        {
            const auto* from = source->chapters[index];
            auto* to = (AVChapter*) av_mallocz (sizeof (AVChapter));

            if (to == nullptr)
                return juce::Result::fail ("out of memory");

            output->chapters[output->nb_chapters++] = to;
            to->id = from->id;
            to->time_base = from->time_base;
            to->start = from->start;
            to->end = from->end;
            av_dict_copy (&to->metadata, from->metadata, 0);
        }
    }

    return juce::Result::ok();
}

// One source packet is held in `copied` between calls. A packet later than `seconds` stays waiting
// for the next call, and a packet with neither dts nor pts goes out at once. For example, a dts of
// 90000 in a 1/90000 time base is 1.0 s, so it is written once the audio reaches 1.0 s.
juce::Result MediaOutput::copyPacketsUntil (double seconds)
{
    // Copied packets go out beside the encoded audio of the same time, so the muxer's
    // interleaving never holds much of either.
    while (source != nullptr && ! sourceFinished)
    {
        if (! copiedWaiting)
        {
            if (av_read_frame (source, copied) < 0)
            {
                // A read error is treated like the end of the source, so the output is still
                // completed.
                sourceFinished = true; // a damaged source's tail is copied as far as it reads
                break;
            }

            if (outputStreamFor[(size_t) copied->stream_index] < 0)
            {
                av_packet_unref (copied);
                continue;
            }

            copiedWaiting = true;
        }

        const auto* from = source->streams[copied->stream_index];
        const auto time = copied->dts != AV_NOPTS_VALUE ? copied->dts : copied->pts;

        if (time != AV_NOPTS_VALUE && (double) time * av_q2d (from->time_base) > seconds)
            break;

        auto* to = output->streams[outputStreamFor[(size_t) copied->stream_index]];
        av_packet_rescale_ts (copied, from->time_base, to->time_base);
        copied->stream_index = to->index;
        // The source's byte position means nothing in the new file.
        copied->pos = -1;
        copiedWaiting = false;

        // The muxer takes over the packet's data and resets it, so `copied` is free for the next
        // read.
        if (const int status = av_interleaved_write_frame (output, copied); status < 0)
            return fail ("write error in", status);
    }

    return juce::Result::ok();
}

// A null frame puts the encoder into draining, after which it returns AVERROR_EOF once every
// packet is out. EAGAIN means it needs more input. Either way, sendFrame() returns ok then.
juce::Result MediaOutput::sendFrame (AVFrame* toSend)
{
    if (const int status = avcodec_send_frame (encoder, toSend); status < 0)
        return fail ("cannot encode into", status);

    for (;;)
    {
        const int status = avcodec_receive_packet (encoder, packet);

        if (status == AVERROR (EAGAIN) || status == AVERROR_EOF)
            return juce::Result::ok();

        if (status < 0)
            return fail ("cannot encode into", status);

        auto* stream = output->streams[audioStream];
        av_packet_rescale_ts (packet, encoder->time_base, stream->time_base);
        packet->stream_index = audioStream;

        // Source packets up to this audio packet's dts, in seconds, are written first, so neither
        // kind runs far ahead in the muxer's queue.
        if (auto copiedResult = copyPacketsUntil ((double) packet->dts * av_q2d (stream->time_base)); copiedResult.failed())
            return copiedResult;

        if (const int written = av_interleaved_write_frame (output, packet); written < 0)
            return fail ("write error in", written);
    }
}

// Accepts any block size. For example, with 1152-sample frames, writing 1000 and then 500 samples
// sends one frame during the second call and leaves 348 pending.
juce::Result MediaOutput::write (const float* const* channels, int numSamples)
{
    for (int done = 0; done < numSamples;)
    {
        // Only a fresh frame is made writable, since the encoder may still reference the buffer of
        // the one it was last sent.
        if (pending == 0 && av_frame_make_writable (frame) < 0)
            return juce::Result::fail ("out of memory");

        const int length = juce::jmin (numSamples - done, frame->nb_samples - pending);
        // For mono, both pointers come from channel 0, so channels[1] is never read.
        const float* offsetChannels[2] = { channels[0] + done, channels[juce::jmin (1, settings.channels - 1)] + done };
        MediaSamples::putInto (frame->extended_data, frame->format, settings.channels, pending, offsetChannels, length);
        pending += length;
        done += length;

        if (pending == frame->nb_samples)
        {
            // Offset by startFrame, so the audio keeps its place on the source's timeline beside
            // the copied streams.
            frame->pts = settings.startFrame + samplesSent;

            if (auto sent = sendFrame (frame); sent.failed())
                return sent;

            samplesSent += pending;
            pending = 0;
        }
    }

    return juce::Result::ok();
}

juce::Result MediaOutput::finish()
{
    // nb_samples is shrunk here, so the frame cannot take a full block afterwards.
    if (pending > 0)
    {
        // The last frame may be short; the encoder pads it and the container records the padding.
        frame->nb_samples = pending;
        frame->pts = settings.startFrame + samplesSent;

        if (auto sent = sendFrame (frame); sent.failed())
            return sent;

        samplesSent += pending;
        pending = 0;
    }

    // Sending null drains the packets still held inside the encoder.
    if (auto flushed = sendFrame (nullptr); flushed.failed())
        return flushed;

    // With an infinite limit, every remaining source packet is copied before the trailer.
    if (auto copiedResult = copyPacketsUntil (std::numeric_limits<double>::infinity()); copiedResult.failed())
        return copiedResult;

    if (const int status = av_write_trailer (output); status < 0)
        return fail ("write error in", status);

    // Closing pb sets it to null, so the destructor does not close it again.
    if (const int status = avio_closep (&output->pb); status < 0)
        return fail ("write error in", status);

    return juce::Result::ok();
}
