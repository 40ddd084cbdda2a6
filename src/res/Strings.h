#pragma once
// The string table: a command's string holds its status-bar prompt, "\n", then its tooltip.

#include "src/res/Resource.h"

#include <optional>
#include <string>

namespace res {

// The string of that id, or nothing when the table has none.
std::optional<std::string> LoadString(Id id);

} // namespace res
