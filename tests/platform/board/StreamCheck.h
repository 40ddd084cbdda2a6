#pragma once
// What the tests ask of a written stream: ffprobe's JSON report, and whether the files hold
// exactly the bytes of the board's delivery log.

#include <QJsonObject>

#include <map>
#include <string>
#include <vector>

// ffprobe -show_format -show_streams (and -count_frames when asked) of a file.
QJsonObject Probe(const std::string& path, bool countFrames = false);
// The mean luma of each picture of the file's first video stream.
std::vector<double> ProbeLumaAverages(const std::string& path);
// ffmpeg's signalstats of each decoded picture (keys without the "lavfi.signalstats." prefix:
// YAVG, UAVG, VAVG, YLOW, YHIGH, SATAVG, UDIF, ...), after the filters of `chain` (empty, or for
// instance "format=gbrp,extractplanes=r," to measure the red channel as YAVG).
std::vector<std::map<std::string, double>> ProbeFrameStats(const std::string& path,
                                                            const std::string& chain = {});
// What `ffmpeg -v error` says while decoding the whole file (empty: a clean stream).
std::string DecodeErrors(const std::string& path);
// Empty when every byte of the files (indexed by stream) is in the log in order with its
// checksum and nothing else is; else what differs.
std::string CompareWithLog(const std::string& logPath, const std::vector<std::string>& files);
