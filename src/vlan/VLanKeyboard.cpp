/*
 * Keeps the status of an edit keyboard on the link and translates its traffic both ways. Poll
 * queues the status request, OnStatus takes the digit that comes back and switches the keyboard
 * on, and from then on SendKey lets commands through. DecodePacket turns incoming bytes into
 * window messages and does not depend on the active state. The state is shared under the link's
 * lock, which is recursive, so these methods can call link functions that take it again.
 */
#include "src/vlan/VLanKeyboard.h"

#include "src/vlan/VLanManager.h"
#include "src/vlan/VLanMessages.h"
#include "src/vlan/VTR.h"

#include "platform/win/Tick.h"
#include "platform/win/Window.h"

VLanKeyboard::VLanKeyboard(VLanManager* link, win::HWND window) : m_window(window), m_link(link)
{
    std::lock_guard lock(VLanManager::LinkLock());
    if (m_link)
        m_link->SetKeyboard(this);
}

VLanKeyboard::~VLanKeyboard()
{
    std::lock_guard lock(VLanManager::LinkLock());
    if (m_link)
        m_link->SetKeyboard(nullptr);
}

int VLanKeyboard::GetStatus() const
{
    std::lock_guard lock(VLanManager::LinkLock());
    return m_status;
}

bool VLanKeyboard::IsActive() const
{
    std::lock_guard lock(VLanManager::LinkLock());
    return m_active;
}

void VLanKeyboard::Reset()
{
    std::lock_guard lock(VLanManager::LinkLock());
    m_status = 0;
    m_active = false;
    // Zero makes the next poll due at once instead of after the rest of the old period.
    m_nextPoll = 0;
}

void VLanKeyboard::Poll()
{
    std::lock_guard lock(VLanManager::LinkLock());
    if (!m_link || !m_link->IsLinkUp())
        return;
    const std::uint64_t now = win::GetTickCount64();
    const int mode = m_link->GetSystemMode();
    if (now < m_nextPoll || (mode != 0 && mode != 8))
        return;
    m_link->QueueCommand("KG", 0);
    m_nextPoll = now + kPollPeriodMs;
}

void VLanKeyboard::OnStatus(int digit)
{
    std::unique_lock lock(VLanManager::LinkLock());
    // An unchanged digit does nothing, so the switch-on command and the window message go out once
    // per change; going from one non-zero digit to another repeats both.
    if (digit == m_status)
        return;
    m_status = digit;
    m_active = digit != 0;
    if (!m_active)
        return;
    if (m_link)
        m_link->QueueCommand("KIA", 0);
    // The new status is already stored, so a handler that asks for it on this thread sees the new
    // digit.
    if (m_window != 0)
        win::SendMessage(m_window, WM_VLAN_KEYBOARD, static_cast<win::WPARAM>(digit),
                         reinterpret_cast<win::LPARAM>(this));
}

int VLanKeyboard::SendKey(const char* command, char key, int flag, int flag2)
{
    std::lock_guard lock(VLanManager::LinkLock());
    if (!m_active || !m_link)
        return 0;
    // For example, command KJ with key A gives KJSAG when both flags are set and KJRA when neither
    // is.
    std::string text(command);
    text += flag != 0 ? 'S' : 'R';
    text += key;
    if (flag2 != 0)
        text += 'G';
    return m_link->QueueCommand(text, 0);
}

int VLanKeyboard::SendKJ(char key, int flag, int flag2) { return SendKey("KJ", key, flag, flag2); }

int VLanKeyboard::SendKS(char key, int flag, int flag2) { return SendKey("KS", key, flag, flag2); }

void VLanKeyboard::DecodePacket(std::string_view packet)
{
    std::lock_guard lock(VLanManager::LinkLock());
    if (m_window == 0 || packet.empty())
        return;
    // Read as signed, so a length byte of 0x80 or more counts as negative and the packet is
    // ignored, as is one of length 0.
    const int declared = static_cast<signed char>(packet[0]);
    if (declared <= 0)
        return;
    // Events never reach past the declared length nor past the bytes that came.
    const std::size_t end = std::min(packet.size(), static_cast<std::size_t>(declared) + 1);
    std::size_t at = 1;
    int remaining = declared;
    while (remaining > 0 && at < end) {
        const auto k = static_cast<unsigned char>(packet[at]);
        // A clear top bit marks a one-byte key; otherwise a second byte follows that tells the
        // kind of event.
        if (!(k & 0x80)) {
            win::PostMessage(m_window, WM_VLAN_KEY, k & 0x7F, 0);
            at += 1;
            remaining -= 1;
            continue;
        }
        if (at + 2 > end)
            return;
        const auto m = static_cast<unsigned char>(packet[at + 1]);
        const win::WPARAM side = (m & 0x20) ? 0x2000 : 0;
        std::size_t size = 2;
        if (m & 0x80) {
            if (m & 0x40) {
                // The low seven bits are the amount and bit 0 of the second byte negates it modulo
                // 256: 3 becomes 253, and 0 stays 0.
                int v = k & 0x7F;
                if (m & 0x01)
                    v = (256 - v) & 0xFF;
                win::PostMessage(m_window, WM_VLAN_JOG, static_cast<win::WPARAM>(v) + side, 0);
            } else {
                // Extends the sign of a seven-bit value to eight bits: 0x7F becomes 0xFF, while
                // 0x3F is unchanged.
                const int v = (k & 0x7F) | ((k & 0x40) ? 0x80 : 0);
                win::PostMessage(m_window, WM_VLAN_KNOB, static_cast<win::WPARAM>(v) + side, 0);
            }
        } else {
            // The second byte's low five bits go above the key code: 0x85 then 0x02 gives 0x205. A
            // key with a time code also keeps bit 0x10, seen as 0x1000.
            const win::WPARAM key = (k & 0x7F) + static_cast<win::WPARAM>(m & 0x1F) * 256;
            if (!(m & 0x10)) {
                win::PostMessage(m_window, WM_VLAN_KEY, key, 0);
            } else {
                size = 5;
                if (at + size > end)
                    return;
                const auto b0 = static_cast<unsigned char>(packet[at + 2]);
                const auto b1 = static_cast<unsigned char>(packet[at + 3]);
                const auto b2 = static_cast<unsigned char>(packet[at + 4]);
                // The count is 24 bits, low byte first, in two's complement: FF FF FF is 16777215
                // - 16777216 = -1.
                int frames = b0 | (b1 << 8) | (b2 << 16);
                if (b2 & 0x80)
                    frames -= 1 << 24;
                // Bit 5 names the source node, which this system never selects.
                const int node = (m & 0x20) || !m_link ? 0 : m_link->GetRecordNode();
                VTR* deck = node != 0 && m_link ? m_link->GetVtr(node) : nullptr;
                // Set before the message is posted, so the position is in the deck when the window
                // handles the key; without a deck the message carries null.
                if (deck)
                    deck->SetKeyPosition(frames, (m & 0x40) != 0);
                win::PostMessage(m_window, WM_VLAN_KEY, key, reinterpret_cast<win::LPARAM>(deck));
            }
        }
        at += size;
        remaining -= static_cast<int>(size);
    }
}
