/*
 * Examines recorded media through ffprobe and ffmpeg child processes, and checks files against a
 * delivery log by length and checksum. The three probing functions pass their arguments to Run and
 * pick what they need from the JSON it returns; a run that yields nothing ends as an empty object
 * or an empty list, not as an error. DecodeErrors starts its own process because its answer is the
 * error text. CompareWithLog needs no process: it loads the files whole and walks the log over
 * them.
 */
#include "StreamCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <fstream>
#include <iterator>
#include <sstream>

extern "C" {
#include <libavutil/crc.h>
}

namespace {

QByteArray Run(const QStringList& args)
{
    QProcess p;
    p.start("ffprobe", args);
    // False covers a program that could not start as well as one still running after 60 seconds.
    // The empty array then parses to an empty JSON object.
    if (!p.waitForFinished(60000))
        return {};
    return p.readAllStandardOutput();
}

std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

QJsonObject Probe(const std::string& path, bool countFrames)
{
    QStringList args{"-v", "error", "-of", "json", "-show_format", "-show_streams",
                     "-show_programs"};
    if (countFrames)
        args << "-count_frames";
    args << QString::fromStdString(path);
    return QJsonDocument::fromJson(Run(args)).object();
}

std::vector<double> ProbeLumaAverages(const std::string& path)
{
    const QByteArray out = Run({"-v", "error", "-f", "lavfi", "-i",
                                "movie=" + QString::fromStdString(path) + ",signalstats", "-of",
                                "json", "-show_entries", "frame_tags=lavfi.signalstats.YAVG"});
    std::vector<double> values;
    for (const auto& f : QJsonDocument::fromJson(out).object()["frames"].toArray())
        values.push_back(f.toObject()["tags"].toObject()["lavfi.signalstats.YAVG"].toString().toDouble());
    return values;
}

std::string DecodeErrors(const std::string& path)
{
    QProcess p;
    // The null muxer throws the decoded output away, which leaves the messages as the run's only
    // product.
    p.start("ffmpeg", {"-nostdin", "-v", "error", "-i", QString::fromStdString(path), "-f", "null", "-"});
    if (!p.waitForFinished(120000))
        return "ffmpeg did not finish";
    return (p.readAllStandardError() + p.readAllStandardOutput()).toStdString();
}

std::vector<std::map<std::string, double>> ProbeFrameStats(const std::string& path,
                                                            const std::string& chain)
{
    // The chain is joined to signalstats without a separator, so a non-empty one must end in a
    // comma: "format=gbrp," gives "movie=PATH,format=gbrp,signalstats".
    const QByteArray out =
        Run({"-v", "error", "-f", "lavfi", "-i",
             "movie=" + QString::fromStdString(path) + "," + QString::fromStdString(chain) +
                 "signalstats",
             "-of", "json", "-show_entries", "frame_tags"});
    const QString prefix = QStringLiteral("lavfi.signalstats.");
    std::vector<std::map<std::string, double>> frames;
    for (const auto& f : QJsonDocument::fromJson(out).object()["frames"].toArray()) {
        const QJsonObject tags = f.toObject()["tags"].toObject();
        std::map<std::string, double> stats;
        for (auto it = tags.begin(); it != tags.end(); ++it)
            if (it.key().startsWith(prefix))
                stats[it.key().mid(prefix.size()).toStdString()] = it.value().toString().toDouble();
        // A picture without any signalstats tag still adds an empty map, so the index stays the
        // picture's number.
        frames.push_back(std::move(stats));
    }
    return frames;
}

std::string CompareWithLog(const std::string& logPath, const std::vector<std::string>& files)
{
    std::vector<std::vector<std::uint8_t>> data;
    for (const auto& f : files)
        data.push_back(ReadAll(f));
    std::vector<std::size_t> offset(files.size(), 0);
    std::ifstream log(logPath);
    const AVCRC* table = av_crc_get_table(AV_CRC_32_IEEE_LE);
    unsigned stream = 0;
    std::size_t bytes = 0;
    std::string crcText;
    int line = 0;
    // A record names a stream, a byte count and a hexadecimal checksum. Records of 100 bytes for
    // stream 0, 40 for stream 1 and 50 for stream 0 check bytes 0-99 of the first file, 0-39 of
    // the second, then 100-149 of the first.
    while (log >> stream >> bytes >> crcText) {
        ++line;
        if (stream >= files.size())
            return "log line " + std::to_string(line) + ": stream " + std::to_string(stream);
        if (offset[stream] + bytes > data[stream].size())
            return "log line " + std::to_string(line) + ": file " + files[stream] + " too short";
        // av_crc inverts neither its start value nor its result, so both steps of the usual CRC-32
        // are done here.
        const std::uint32_t crc =
            av_crc(table, 0xFFFFFFFFu, data[stream].data() + offset[stream], bytes) ^ 0xFFFFFFFFu;
        if (crc != std::stoul(crcText, nullptr, 16))
            return "log line " + std::to_string(line) + ": checksum differs";
        offset[stream] += bytes;
    }
    if (line == 0)
        return "empty log";
    // Matching records are not enough: bytes left over behind the last one also count as a
    // difference, and a file without records must be empty.
    for (std::size_t s = 0; s < files.size(); ++s)
        if (offset[s] != data[s].size())
            return files[s] + " holds " + std::to_string(data[s].size()) + " bytes, the log " +
                   std::to_string(offset[s]);
    return {};
}
