#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

// Text fields of a record are fixed character arrays that should hold a
// zero-terminated string, but a record read from a file may leave one
// unterminated. These helpers never read or write outside the field.

// The field's text, up to its first zero or its end.
template <std::size_t N>
std::string_view RecordText(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}

// Stores text, cut to N - 1 characters, and zero-fills the rest of the field.
template <std::size_t N>
void SetRecordText(char (&field)[N], std::string_view text)
{
    static_assert(N > 0);
    const std::size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, N - length);
}

// Letter case ignored (ASCII), as the "APPEND" clip-name test wants.
inline bool RecordTextEqualsNoCase(std::string_view text, std::string_view other)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return text.size() == other.size()
           && std::equal(text.begin(), text.end(), other.begin(),
                         [&](char a, char b) { return lower(a) == lower(b); });
}
