/*
 * Keeps one error text for the whole process under a mutex; Fail replaces it and LastErrorText
 * returns a copy.
 */
#include "platform/decoder/LastError.h"

#include <mutex>

namespace decoder {

namespace {
std::mutex g_mutex;
std::string g_text;
} // namespace

RTDRESULT Fail(RTDRESULT code, std::string text)
{
    std::lock_guard lock(g_mutex);
    g_text = std::move(text);
    return code;
}

std::string LastErrorText()
{
    std::lock_guard lock(g_mutex);
    return g_text;
}

} // namespace decoder
