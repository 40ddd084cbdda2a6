#pragma once
// Window messages of the V-LAN link.

#include "platform/win/WinTypes.h"

// From the comm thread to the hidden "V-LAN Manager" window: a CR has arrived.
constexpr win::UINT WM_COMMNOTIFY = 0x0044;

// To the monitor window: serial error bits (wParam), the link (lParam).
constexpr win::UINT WM_VLAN_COMM_ERROR = 0x500;
// A node's status changed (not sent by this link; a panel accepts and ignores it).
constexpr win::UINT WM_VLAN_NODE_CHANGED = 0x501;
// From the edit keyboard: its new status digit (wParam, sent); a key code with its modifier bits
// (wParam) and the deck its time code went to or 0 (lParam); a jog value; a knob value (posted).
constexpr win::UINT WM_VLAN_KEYBOARD = 0x502;
constexpr win::UINT WM_VLAN_KEY = 0x503;
constexpr win::UINT WM_VLAN_JOG = 0x504;
constexpr win::UINT WM_VLAN_KNOB = 0x505;
// A frame was received: its size including the CR (wParam); the text in the payload (std::string).
constexpr win::UINT WM_VLAN_RECEIVED = 0x506;
// A command was written: bytes written, negated on failure (wParam); the text with its CR in the
// payload (std::string).
constexpr win::UINT WM_VLAN_SENT = 0x507;
// Link state changes (wParam, below), the link (lParam).
constexpr win::UINT WM_VLAN_STATE = 0x508;
// Posted to the owner during an edit: receive time stamp (wParam), elapsed count (lParam).
constexpr win::UINT WM_VLAN_TIMECODE = 0x509;

constexpr win::WPARAM VLAN_STATE_IDENTIFIED = 1;
constexpr win::WPARAM VLAN_STATE_LOST = 2;
constexpr win::WPARAM VLAN_STATE_SN_CHANGED = 4;
constexpr win::WPARAM VLAN_STATE_MODELS_COMPLETE = 8;
