#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The fixed names of an enumerated parameter. Every read is range-checked: an
// index outside the table reads as the entry given as fallback.
template <std::size_t N>
struct NameTable {
    std::array<std::string_view, N> names;

    static constexpr int Size() { return static_cast<int>(N); }
    static constexpr bool Contains(int index) { return index >= 0 && index < static_cast<int>(N); }

    // The index of the name equal to text (exact, case-sensitive) among the
    // first count names, or fallback.
    constexpr int Find(std::string_view text, int fallback, int count = static_cast<int>(N)) const
    {
        for (int i = 0; i < count && i < static_cast<int>(N); ++i)
            if (names[static_cast<std::size_t>(i)] == text)
                return i;
        return fallback;
    }

    constexpr std::string_view At(int index, int fallback = 0) const
    {
        return names[static_cast<std::size_t>(Contains(index) ? index : fallback)];
    }
};

// The value of index in a table of numbers, or the fallback entry's.
template <typename T, std::size_t N>
constexpr T TableAt(const std::array<T, N>& table, int index, int fallback = 0)
{
    return table[static_cast<std::size_t>(index >= 0 && index < static_cast<int>(N) ? index : fallback)];
}
