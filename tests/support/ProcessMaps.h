#pragma once
// Whether a file whose path holds `name` is mapped into this process (a library loaded or not).

#include <fstream>
#include <string>

inline bool IsMappedHere(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(name) != std::string::npos) return true;
    return false;
}
