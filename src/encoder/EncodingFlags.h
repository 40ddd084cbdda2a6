#pragma once

#include <atomic>
#include <cstdint>

// Process-wide: an encode (manual, from a deck or an ECL batch) has been
// requested or runs, and an ECL batch has been requested or runs. Written from
// several threads, read on the user-interface thread once per decision.
inline std::atomic<std::int32_t> g_bEncodingActive{0};
inline std::atomic<std::int32_t> g_bEclBatchActive{0};

inline int IsEncodingActive()
{
    return g_bEncodingActive.load();
}

inline int IsEclBatchActive()
{
    return g_bEclBatchActive.load();
}

inline void SetEncodingActive()
{
    g_bEncodingActive.store(1);
}

inline void ClearEncodingActive()
{
    g_bEncodingActive.store(0);
}

// Both flags, in an order that never shows a batch without an encode to a
// reader: encoding-active is set first and cleared last.
inline void SetEclBatchActive()
{
    g_bEncodingActive.store(1);
    g_bEclBatchActive.store(1);
}

inline void ClearEclBatchActive()
{
    g_bEclBatchActive.store(0);
    g_bEncodingActive.store(0);
}
