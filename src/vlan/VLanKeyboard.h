#pragma once
// An edit keyboard on the V-LAN: its status is polled with "KG", it is switched on ("KIA") when it
// reports itself active, and its packets (binary frames of type 1) become window messages for
// the tape-deck panel. A key that carries a time code puts it into the deck it names.
//
// Everything runs on the link's thread under the link's lock: polls from the link's tick,
// replies and packets from its dispatch. The link holds a pointer to the keyboard; either may go
// first, and the one that goes clears the other's pointer.

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

class VLanManager;

class VLanKeyboard {
public:
    static constexpr std::uint64_t kPollPeriodMs = 10000;

    // Registers itself as the link's keyboard.
    VLanKeyboard(VLanManager* link, win::HWND window);
    ~VLanKeyboard();
    VLanKeyboard(const VLanKeyboard&) = delete;
    VLanKeyboard& operator=(const VLanKeyboard&) = delete;

    // The digit of a "KG" reply.
    void OnStatus(int digit);
    // The data of a type-1 frame, its length byte first.
    void DecodePacket(std::string_view packet);
    // From the link's tick: "KG" every kPollPeriodMs while the transmitter is idle.
    void Poll();
    // Forgets the status (the link lost its transmitter).
    void Reset();

    // "KJ"/"KS", R or S by flag, the key, G when flag2; 0 (nothing sent) while inactive.
    int SendKJ(char key, int flag, int flag2);
    int SendKS(char key, int flag, int flag2);

    int GetStatus() const;
    bool IsActive() const;

private:
    friend class VLanManager;
    int SendKey(const char* command, char key, int flag, int flag2);

    int m_status = 0;
    bool m_active = false;
    win::HWND m_window = 0;
    VLanManager* m_link = nullptr; // cleared by the link when it goes first
    std::uint64_t m_nextPoll = 0;
};
