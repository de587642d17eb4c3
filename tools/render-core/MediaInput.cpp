/*
 * Opens a file through FFmpeg's demuxers, picks one audio stream by its count among the audio
 * streams, opens a decoder for it and gathers the stream's facts into Info. decode reads packets
 * in file order and feeds only the chosen stream's packets to the decoder. It hands each decoded
 * frame to the Take callback in chunks of at most maximumTakeLength samples, converted by
 * MediaSamples. MediaInput owns the format and decoder contexts and frees them in its destructor.
 * decode does not seek, so it reads from wherever the demuxer stands after open.
 */
#include "MediaInput.h"

#include "MediaSamples.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace
{
/** A decoder's frames are a few thousand samples at most; longer ones are split. */
constexpr int maximumTakeLength = 16384;

// Holds the packet and frame that decode reuses for every read; either pointer is null where its
// allocation failed, which decode checks before use.
struct PacketAndFrame
{
    PacketAndFrame()
        : packet (av_packet_alloc())
        , frame (av_frame_alloc())
    {
    }

    ~PacketAndFrame()
    {
        av_packet_free (&packet);
        av_frame_free (&frame);
    }

    PacketAndFrame (const PacketAndFrame&) = delete;
    PacketAndFrame& operator= (const PacketAndFrame&) = delete;

    AVPacket* packet;
    AVFrame* frame;
};
} // namespace

// On each early return from open, the unique_ptr's destruction lands here and frees whatever open
// had already allocated.
MediaInput::~MediaInput()
{
    avcodec_free_context (&decoder);
    avformat_close_input (&format);
}

juce::String MediaInput::describeError (int errorCode)
{
    char text[AV_ERROR_MAX_STRING_SIZE] {};
    av_strerror (errorCode, text, sizeof (text));
    return juce::String (text).toLowerCase();
}

juce::Result MediaInput::openContainer (const juce::File& file, AVFormatContext*& format)
{
    const auto path = file.getFullPathName().toStdString();

    // The kind of file is found from its bytes alone: its name may lie.
    AVIOContext* probeIo = nullptr;

    // A separate I/O context is opened only for probing and closed again before
    // avformat_open_input reopens the path with the probed format forced.
    if (avio_open (&probeIo, path.c_str(), AVIO_FLAG_READ) < 0)
        return juce::Result::fail ("cannot be read");

    const AVInputFormat* kind = nullptr;
    // An offset of 0 and a maximum probe size of 0 ask for FFmpeg's default probing from the
    // file's start.
    const int probed = av_probe_input_buffer2 (probeIo, &kind, "", nullptr, 0, 0);
    avio_closep (&probeIo);

    if (probed < 0 || kind == nullptr || avformat_open_input (&format, path.c_str(), kind, nullptr) < 0)
        return juce::Result::fail ("not an audio or video file, or damaged");

    // Closed here, which also nulls format, so the caller never holds a context whose streams were
    // not found.
    if (avformat_find_stream_info (format, nullptr) < 0)
    {
        avformat_close_input (&format);
        return juce::Result::fail ("not an audio or video file, or damaged");
    }

    return juce::Result::ok();
}

juce::Result MediaInput::open (const juce::File& file, int audioStreamNumber, std::unique_ptr<MediaInput>& input)
{
    // The tool reports what matters itself; FFmpeg's own log lines would only be noise.
    av_log_set_level (AV_LOG_QUIET);
    std::unique_ptr<MediaInput> opened (new MediaInput());

    if (auto result = openContainer (file, opened->format); result.failed())
        return result;

    auto& info = opened->info;
    int audioStreamsSeen = 0;

    for (unsigned int index = 0; index < opened->format->nb_streams; ++index)
    {
        const auto* stream = opened->format->streams[index];
        const auto type = stream->codecpar->codec_type;

        if (type == AVMEDIA_TYPE_VIDEO && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
            info.hasVideo = true;

        // The post-increment compares the count before this stream, so number 0 takes the first
        // audio stream. The loop always runs to the end, to count every audio stream for the error
        // and to see video anywhere; attached cover pictures do not count as video.
        if (type == AVMEDIA_TYPE_AUDIO && audioStreamsSeen++ == audioStreamNumber)
            info.streamIndex = (int) index;
    }

    // Two audio streams and number 2 give "holds 2 audio streams, numbered from 0".
    if (info.streamIndex < 0)
        return juce::Result::fail (audioStreamsSeen == 0 ? juce::String ("holds no audio")
                                                         : "holds " + juce::String (audioStreamsSeen) + " audio stream"
                                                               + (audioStreamsSeen == 1 ? "" : "s") + ", numbered from 0");

    const auto* stream = opened->format->streams[info.streamIndex];
    const auto* parameters = stream->codecpar;
    const auto* codec = avcodec_find_decoder (parameters->codec_id);
    const auto* descriptor = avcodec_descriptor_get (parameters->codec_id);

    if (codec == nullptr)
        return juce::Result::fail ("its audio (" + juce::String (avcodec_get_name (parameters->codec_id)) + ") cannot be decoded");

    opened->decoder = avcodec_alloc_context3 (codec);

    if (opened->decoder == nullptr || avcodec_parameters_to_context (opened->decoder, parameters) < 0)
        return juce::Result::fail ("out of memory");

    // Gives the decoder the stream's time base for the packets' timestamps.
    opened->decoder->pkt_timebase = stream->time_base;

    if (avcodec_open2 (opened->decoder, codec, nullptr) < 0)
        return juce::Result::fail ("its audio (" + juce::String (codec->name) + ") cannot be decoded");

    info.containerName = opened->format->iformat->name;
    info.codecName = avcodec_get_name (parameters->codec_id);
    info.codecId = (int) parameters->codec_id;
    info.channels = parameters->ch_layout.nb_channels;
    info.sampleRate = parameters->sample_rate;
    // A bit rate of zero or below is kept as 0, meaning unknown.
    info.bitRate = parameters->bit_rate > 0 ? parameters->bit_rate : 0;
    info.lossy = descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_LOSSY) != 0;

    info.bitsPerSample = parameters->bits_per_raw_sample;
    // The container's duration is in AV_TIME_BASE units, so 2.5 s at 48000 Hz rescales to 120000
    // frames.
    info.estimatedFrames = opened->format->duration > 0 ? av_rescale (opened->format->duration, parameters->sample_rate, AV_TIME_BASE) : 0;

    // Lengths guessed from the bit rate and the file's size say nothing about what it should hold.
    if (stream->duration != AV_NOPTS_VALUE && opened->format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE)
        info.announcedFrames = av_rescale_q (stream->duration, stream->time_base, { 1, parameters->sample_rate });

    input = std::move (opened);
    return juce::Result::ok();
}

juce::Result MediaInput::decode (const Take& take, Outcome& outcome)
{
    PacketAndFrame work;

    if (work.packet == nullptr || work.frame == nullptr)
        return juce::Result::fail ("out of memory");

    const auto* stream = format->streams[info.streamIndex];
    const int channels = info.channels;
    MediaSamples samples (channels, maximumTakeLength);
    bool started = false, stopped = false;

    // Counts each refused packet and records when the first came, measured by the frames handed
    // over so far.
    const auto noteDamage = [&]
    {
        if (outcome.damagedPackets++ == 0)
            outcome.firstDamageSeconds = (double) outcome.frames / info.sampleRate;
    };

    // Drains every frame the decoder has ready and returns true once the callback or a layout
    // change stopped the decode; any negative result from avcodec_receive_frame just ends this
    // drain.
    const auto receiveFrames = [&]
    {
        int result;

        while (! stopped && (result = avcodec_receive_frame (decoder, work.frame)) >= 0)
        {
            const auto* frame = work.frame;

            // The first frame's timestamp, converted from the stream's time base to frames, gives
            // where the audio begins in the file.
            if (! started)
            {
                started = true;

                if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
                    outcome.startFrame = av_rescale_q (frame->best_effort_timestamp, stream->time_base, { 1, (int) info.sampleRate });
            }

            if (frame->ch_layout.nb_channels != channels || frame->sample_rate != (int) info.sampleRate)
            {
                // A stream that changes its layout midway is cut where it changes.
                outcome.problem = "the audio's layout changes at " + juce::String ((double) outcome.frames / info.sampleRate, 1)
                                  + " s; rendered what comes before";
                stopped = true;
                break;
            }

            // Longer frames are cut, so 40000 samples give takes of 16384, 16384 and 7232. frames
            // counts the take whose callback returned false too.
            for (int offset = 0; offset < frame->nb_samples && ! stopped; offset += maximumTakeLength)
            {
                const int length = juce::jmin (maximumTakeLength, frame->nb_samples - offset);
                samples.takeFrom (frame->extended_data, frame->format, offset, length);
                stopped = ! take (samples.getChannels(), length);
                outcome.frames += length;
            }

            av_frame_unref (work.frame);
        }

        return stopped;
    };

    for (;;)
    {
        const int read = av_read_frame (format, work.packet);

        if (read == AVERROR_EOF)
            break;

        if (read < 0)
        {
            outcome.problem =
                "decoding stopped at " + juce::String ((double) outcome.frames / info.sampleRate, 1) + " s: " + describeError (read);
            break;
        }

        // Packets of the file's other streams are read and dropped.
        if (work.packet->stream_index == info.streamIndex)
        {
            // A packet the decoder refuses is skipped, as ffmpeg skips it, and counted.
            if (const int sent = avcodec_send_packet (decoder, work.packet); sent < 0 && sent != AVERROR (EAGAIN))
                noteDamage();

            if (receiveFrames())
                break;
        }

        av_packet_unref (work.packet);
    }

    // Unreferences the packet once more for the paths that broke out of the loop before its unref
    // inside the loop.
    av_packet_unref (work.packet);

    // A null packet tells the decoder the stream has ended, so it gives out the frames it still
    // holds; this is skipped once the callback or a layout change has stopped.
    if (! stopped && avcodec_send_packet (decoder, nullptr) >= 0)
        receiveFrames();

    // A file in which no packet decoded fails outright. One with some good audio succeeds and
    // reports the damage in problem, unless a read error or layout change already filled it.
    if (outcome.frames == 0 && outcome.damagedPackets > 0)
        return juce::Result::fail ("damaged: nothing in it decodes");

    if (outcome.problem.isEmpty() && outcome.damagedPackets > 0)
        outcome.problem = juce::String (outcome.damagedPackets) + " damaged packet" + (outcome.damagedPackets == 1 ? "" : "s")
                          + " skipped, the first at " + juce::String (outcome.firstDamageSeconds, 1) + " s";

    return juce::Result::ok();
}
