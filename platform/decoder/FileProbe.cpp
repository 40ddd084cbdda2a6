/*
 * Examines an MPEG file through FFmpeg, gathers the findings in a FileFacts and turns them into
 * the block handed out for rtdFileInfo. ProbeFile first picks one video and one audio stream and
 * classifies the container, then reads packets from the head for the start time and drop-frame
 * flag and from the tail for the end time. Raw video is instead read through and its pictures
 * counted. Durations are kept as frames at CountRate, and MakeInfoBlock splits them into a time
 * label with the rounded NominalRate.
 */
#include "platform/decoder/FileProbe.h"

#include "platform/decoder/AvPtr.h"
#include "platform/decoder/LastError.h"
#include "platform/decoder/TimeLabel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace decoder {

namespace {

constexpr int kVcdPackSize = 2324;
constexpr int kHeadPackets = 200;           // packets read for the start time and GOP flags
constexpr std::int64_t kTailBytes = 2 << 20; // bytes from the end read for the end time

bool IsMpegVideo(const AVStream* st)
{
    const auto id = st->codecpar->codec_id;
    return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           (id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO);
}

bool IsMpegAudio(const AVStream* st)
{
    const auto id = st->codecpar->codec_id;
    return st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
           (id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3);
}

// MPEG-1 system, Video CD or MPEG-2 program, from the first pack. A Video CD track opens with a
// pack that holds only the video system header and padding, or is cut in 2324-byte packs.
std::int32_t ProgramStreamType(const char* path)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return RTD_FILE_SYSTEM;
    unsigned char head[64] = {};
    unsigned char second[4] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    // Both reads happen before any test, and a file too short for a second pack just leaves
    // haveSecond false.
    const bool haveSecond = std::fseek(f, kVcdPackSize, SEEK_SET) == 0 &&
                            std::fread(second, 1, sizeof second, f) == sizeof second;
    std::fclose(f);
    const auto startCode = [](const unsigned char* p, unsigned char code) {
        return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == code;
    };
    if (got < 16 || !startCode(head, 0xBA)) return RTD_FILE_SYSTEM;
    // The two bits after the start code are 01 in an MPEG-2 pack header. MPEG-1 packs have other
    // bits there, so everything below deals with MPEG-1 only.
    if ((head[4] & 0xC0) == 0x40) return RTD_FILE_PROGRAM;
    if (haveSecond && startCode(second, 0xBA)) return RTD_FILE_VCD;
    constexpr std::size_t kMpeg1PackHeader = 12;
    if (startCode(head + kMpeg1PackHeader, 0xBB)) {
        // Position just after the system header: 12 bytes of pack header, 6 bytes of start code
        // and length field, then the length itself. A length of 9 gives 27, and the padding start
        // code is looked for in bytes 27 to 30, provided that many were read.
        const std::size_t next =
            kMpeg1PackHeader + 6 + (head[kMpeg1PackHeader + 4] << 8 | head[kMpeg1PackHeader + 5]);
        if (next + 4 <= got && startCode(head + next, 0xBE)) return RTD_FILE_VCD;
    }
    return RTD_FILE_SYSTEM;
}

// The drop-frame flag of the first GOP header in a video packet, or -1 when there is none.
int GopDropFlag(const AVPacket* pkt)
{
    // The bound leaves room for the byte after the four-byte start code, whose top bit is the
    // flag.
    for (int i = 0; i + 4 < pkt->size; ++i) {
        const std::uint8_t* p = pkt->data + i;
        if (p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xB8) return (p[4] & 0x80) ? 1 : 0;
    }
    return -1;
}

// Decoding times: every picture has its slot, while presentation times may be left out.
std::int64_t PacketTime(const AVPacket* pkt)
{
    return pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
}

std::int64_t FileSize(AVFormatContext* fmt)
{
    return fmt->pb ? avio_size(fmt->pb) : -1;
}

} // namespace

AVRational CountRate(const FileFacts& facts)
{
    // The fallback also covers a video stream whose rate is unknown, so callers can divide by the
    // result.
    return facts.hasVideo && facts.rate.num > 0 ? facts.rate : AVRational{30, 1};
}

int NominalRate(const FileFacts& facts)
{
    const double rate = av_q2d(CountRate(facts));
    // 30000/1001 rounds to 30 and 24000/1001 to 24. The lower limit of 1 keeps a very slow rate
    // from giving a second without frames.
    return std::max(1, static_cast<int>(std::lround(rate)));
}

float ExactFrameRate(AVRational rate)
{
    if (rate.den <= 0 || rate.num <= 0) return 0.0f;
    // Reducing first lets the comparisons match equal rates written differently: 60000/2002
    // becomes 30000/1001.
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, std::numeric_limits<int>::max());
    if (rate.num == 30000 && rate.den == 1001) return 29.97f;
    if (rate.num == 24000 && rate.den == 1001) return 23.976f;
    if (rate.num == 25 && rate.den == 1) return 25.0f;
    return static_cast<float>(av_q2d(rate));
}

RTDRESULT ProbeFile(const char* path, FileFacts& facts)
{
    // Facts of an earlier file are cleared before anything can fail; after a failure the contents
    // may be partly filled, so only the returned code counts.
    facts = FileFacts{};
    if (!path || !*path) return Fail(RTD_ERR_PARAM, "rtdFileInfo: no file name");
    AVFormatContext* raw = nullptr;
    if (int err = avformat_open_input(&raw, path, nullptr, nullptr); err < 0)
        return Fail(err == AVERROR_INVALIDDATA ? RTD_ERR_FORMAT : RTD_ERR_FILE,
                    std::string("rtdFileInfo: cannot open ") + path + ": " + AvErrorText(err));
    FormatPtr fmt(raw);
    if (int err = avformat_find_stream_info(fmt.get(), nullptr); err < 0)
        return Fail(RTD_ERR_FORMAT,
                    std::string("rtdFileInfo: cannot read ") + path + ": " + AvErrorText(err));

    const std::string format = fmt->iformat->name;
    // In a system or program stream the stream id says what a stream is (the board selects by
    // it), whatever FFmpeg's probe makes of the bytes it carries.
    const bool byStreamId = format == "mpeg";
    int videoIndex = -1;
    int audioIndex = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        // The first match wins. FFmpeg numbers these streams with the whole start code, 0x1E0 to
        // 0x1EF for video and 0x1C0 to 0x1DF for audio.
        if (videoIndex < 0 && IsMpegVideo(st) && (!byStreamId || (st->id >= 0x1E0 && st->id <= 0x1EF)))
            videoIndex = static_cast<int>(i);
        if (audioIndex < 0 && IsMpegAudio(st) && (!byStreamId || (st->id >= 0x1C0 && st->id <= 0x1DF)))
            audioIndex = static_cast<int>(i);
    }

    bool elementary = false;
    if (format == "mpeg") {
        facts.fileType = ProgramStreamType(path);
    } else if (format == "mpegts") {
        facts.fileType = RTD_FILE_TRANSPORT;
    } else if (format == "mpegvideo" && videoIndex >= 0) {
        facts.fileType = RTD_FILE_VIDEO;
        elementary = true;
    } else if (format == "mp3" && audioIndex >= 0) {
        facts.fileType = RTD_FILE_AUDIO;
        elementary = true;
    } else {
        return Fail(RTD_ERR_FORMAT, std::string("rtdFileInfo: ") + path +
                                        " is not an MPEG stream the board plays (" + format + ")");
    }
    // The elementary formats were accepted only with their stream present, so this catches system,
    // program and transport files with nothing playable in them.
    if (videoIndex < 0 && audioIndex < 0)
        return Fail(RTD_ERR_FORMAT,
                    std::string("rtdFileInfo: ") + path + " has no MPEG video or audio stream");

    const bool transport = facts.fileType == RTD_FILE_TRANSPORT;
    if (videoIndex >= 0) {
        const AVStream* st = fmt->streams[videoIndex];
        facts.hasVideo = true;
        // The low byte turns 0x1E0 into 0xE0. Elementary and transport files get the first video
        // id instead, because their FFmpeg id is not a program stream id.
        facts.videoId = elementary || transport ? 0xE0 : (st->id & 0xFF);
        facts.videoPid = transport ? st->id : 0;
        facts.rate = st->r_frame_rate.num > 0 ? st->r_frame_rate : st->avg_frame_rate;
    }
    if (audioIndex >= 0) {
        const AVStream* st = fmt->streams[audioIndex];
        facts.hasAudio = true;
        facts.audioId = elementary || transport ? 0xC0 : (st->id & 0xFF);
        facts.audioPid = transport ? st->id : 0;
    }

    // Duration from the timing stream's time stamps: the video's, else the audio's. A raw video
    // stream has none worth the name, so its pictures are counted.
    const int timing = videoIndex >= 0 ? videoIndex : audioIndex;
    const AVRational tb = fmt->streams[timing]->time_base;
    const AVRational countRate = CountRate(facts);
    PacketPtr pkt(av_packet_alloc());
    std::int64_t first = AV_NOPTS_VALUE;
    std::int64_t end = AV_NOPTS_VALUE;
    std::int64_t pictures = 0;
    int dropFlag = -1;
    // Length of one frame in time base ticks, used for packets without a duration: 3003 at
    // 30000/1001 frames per second in a 90 kHz time base.
    const std::int64_t frameTicks = av_rescale_q(1, av_inv_q(countRate), tb);
    const bool countPictures = facts.fileType == RTD_FILE_VIDEO;
    // n counts only packets of the timing stream and is not raised while counting pictures, so raw
    // video is read to its end. The loop's last clause releases the packet on every continue; the
    // break skips it, hence the release after the loop.
    for (int n = 0; av_read_frame(fmt.get(), pkt.get()) >= 0; av_packet_unref(pkt.get())) {
        if (pkt->stream_index != timing) continue;
        if (dropFlag < 0 && timing == videoIndex) dropFlag = GopDropFlag(pkt.get());
        if (countPictures) {
            ++pictures;
            continue;
        }
        const std::int64_t ts = PacketTime(pkt.get());
        // The smallest time is kept rather than the first one met, so the order of the packets
        // does not matter.
        if (ts != AV_NOPTS_VALUE && (first == AV_NOPTS_VALUE || ts < first)) first = ts;
        if (++n >= kHeadPackets) break;
    }
    av_packet_unref(pkt.get());
    facts.dropFrame = dropFlag == 1;

    if (countPictures) {
        facts.durationFrames = pictures;
        return RTD_OK;
    }
    const std::int64_t size = FileSize(fmt.get());
    // A file of 10 MiB is read from 8 MiB on. A smaller one, or one of unknown size, is read from
    // its first byte.
    const std::int64_t tailStart = size > kTailBytes ? size - kTailBytes : 0;
    if (av_seek_frame(fmt.get(), -1, tailStart, AVSEEK_FLAG_BYTE) >= 0) {
        while (av_read_frame(fmt.get(), pkt.get()) >= 0) {
            const std::int64_t ts = PacketTime(pkt.get());
            if (pkt->stream_index == timing && ts != AV_NOPTS_VALUE) {
                // The end is where the last packet stops, not where it starts; without this the
                // duration would come out one packet short.
                const std::int64_t last = ts + (pkt->duration > 0 ? pkt->duration : frameTicks);
                if (end == AV_NOPTS_VALUE || last > end) end = last;
            }
            av_packet_unref(pkt.get());
        }
    }
    // A span of 900900 ticks at 90 kHz is 10.01 seconds, which makes 300 frames at 30000/1001.
    // When the stamps give no positive span, the container's own duration is used, and if that is
    // missing too the duration stays 0 and the probe still succeeds.
    if (first != AV_NOPTS_VALUE && end != AV_NOPTS_VALUE && end > first) {
        facts.durationFrames = av_rescale_q_rnd(end - first, tb, av_inv_q(countRate),
                                                AV_ROUND_NEAR_INF);
    } else if (fmt->duration > 0) {
        facts.durationFrames =
            av_rescale_q_rnd(fmt->duration, AV_TIME_BASE_Q, av_inv_q(countRate), AV_ROUND_NEAR_INF);
    }
    return RTD_OK;
}

// The caller owns the block and its two records, and FreeInfoBlock releases them together. Fields
// of a stream the file lacks stay zero.
RTD_FILE_INFO* MakeInfoBlock(const FileFacts& facts)
{
    auto* video = new RTD_VIDEO_INFO{};
    auto* audio = new RTD_AUDIO_INFO{};
    if (facts.hasVideo) {
        video->streamId = static_cast<std::uint16_t>(facts.videoId);
        video->frameRate = ExactFrameRate(facts.rate);
        video->dropFrame = facts.dropFrame ? 1 : 0;
        video->pid = facts.videoPid;
    }
    // The duration is the file's, with or without video.
    const TimeLabel length =
        LabelFrames(facts.durationFrames, NominalRate(facts), facts.hasVideo && facts.dropFrame);
    video->hours = static_cast<std::uint16_t>(length.hours);
    video->minutes = static_cast<std::uint16_t>(length.minutes);
    video->seconds = static_cast<std::uint16_t>(length.seconds);
    video->frames = static_cast<std::uint16_t>(length.frames);
    if (facts.hasAudio) {
        audio->streamId = static_cast<std::uint16_t>(facts.audioId);
        audio->pid = facts.audioPid;
    }
    return new RTD_FILE_INFO{facts.fileType, video, audio};
}

void FreeInfoBlock(RTD_FILE_INFO* info)
{
    // Null is accepted. The records were allocated separately, so they go before the block that
    // points to them.
    if (!info) return;
    delete info->video;
    delete info->audio;
    delete info;
}

} // namespace decoder
