#pragma once
// The vocabulary of the media filter graph: result codes, filter states, event codes and the
// video window's style bits, as the player relies on them.

#include "platform/win/WinTypes.h"

#include <cstdint>

namespace am {

using win::HRESULT;
using win::HWND;
using win::DWORD;
using win::INFINITE;

constexpr HRESULT S_OK = win::S_OK;
constexpr HRESULT S_FALSE = 1;                  // success; the state change goes on in the background
constexpr HRESULT E_UNEXPECTED = win::E_UNEXPECTED;
constexpr HRESULT E_FAIL = win::E_FAIL;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT E_MOD_NOT_FOUND = static_cast<HRESULT>(0x8007007E); // a library that cannot be loaded
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216);
constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218);
constexpr HRESULT VFW_E_TIMEOUT = static_cast<HRESULT>(0x8004022E);
constexpr HRESULT VFW_S_STATE_INTERMEDIATE = 0x00040237; // the wait ended before the state was reached

inline bool Succeeded(HRESULT hr) { return hr >= 0; }
inline bool Failed(HRESULT hr) { return hr < 0; }

// Filter states as the media control reports them.
enum FilterState : std::int32_t { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

// Media events.
constexpr std::int32_t EC_COMPLETE = 0x01;   // every stream has played to its end
constexpr std::int32_t EC_ERRORABORT = 0x03; // playback stopped on an error

// Video window styles (only the child style is honoured: the picture always sits in its owner).
constexpr std::int32_t WS_CHILD = 0x40000000;

// The names the graph gives its renderers.
inline constexpr char kVideoRendererName[] = "Video Renderer";
inline constexpr char kAudioRendererName[] = "Audio Renderer";

} // namespace am
