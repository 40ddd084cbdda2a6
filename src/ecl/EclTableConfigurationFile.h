#pragma once
// The clip table's column layout file (.etc). A file is taken only when it holds the 93 built-in
// columns in some order with their built-in types and sizes; anything else leaves the caller's
// layout as it was.

#include "src/ecl/EclFormat.h"

#include <optional>
#include <span>
#include <string>

class CEclTableConfigurationFile {
public:
    CEclTableConfigurationFile() = default;
    virtual ~CEclTableConfigurationFile() = default;

    // The current directory's "EclTableConfiguration.etc".
    static std::string DefaultPath();
    // The path in the profile (section "ECL", key "LAST ECL CONFIGURATION FILE"), else the default.
    static std::string ProfilePath();

    // Without a path: the default path, also stored in the profile. False on any failure; the
    // file on disk then stays as it was.
    static bool SaveColumns(std::span<const ecl::EtcColumn> columns,
                            const std::optional<std::string>& path = std::nullopt);
    // With a path, errors are reported ("The file %s is not an ECL table configuration file",
    // "FILE OPEN ERROR"); without one the profile's path is read quietly.
    static bool LoadColumns(ecl::EtcLayout* columns, const std::optional<std::string>& path = std::nullopt);
};
