#pragma once
// What the tests ask of a written stream: ffprobe's JSON report, and whether the files hold
// exactly the bytes of the board's delivery log.

#include <QJsonObject>

#include <string>
#include <vector>

// ffprobe -show_format -show_streams (and -count_frames when asked) of a file.
QJsonObject Probe(const std::string& path, bool countFrames = false);
// One JSON value per frame of the file's first video stream for the given frame tag/entry.
std::vector<double> ProbeLumaAverages(const std::string& path);
// Empty when every byte of the files (indexed by stream) is in the log in order with its
// checksum and nothing else is; else what differs.
std::string CompareWithLog(const std::string& logPath, const std::vector<std::string>& files);
