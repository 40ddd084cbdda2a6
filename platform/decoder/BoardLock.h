#pragma once
// The board's lock: an exclusive flock on a file, so a second process finds the board busy.

#include <string>

namespace decoder {

class BoardLock {
public:
    enum class Result { Acquired, Busy, Failed };

    BoardLock() = default;
    ~BoardLock();
    BoardLock(const BoardLock&) = delete;
    BoardLock& operator=(const BoardLock&) = delete;

    // $KIVOSTREAM_DECODER_LOCK, else kivostream-decoder0.lock in $XDG_RUNTIME_DIR or /tmp.
    static std::string Path();

    // Failed leaves the reason in error. Acquiring while held answers Acquired.
    Result Acquire(std::string& error);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace decoder
