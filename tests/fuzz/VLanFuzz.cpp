// Fuzz target: the V-LAN framer and the decoding of what it frames. The input is the byte stream
// from the transmitter, cut into reads of the sizes its first byte picks. The framer accounts for
// every byte it takes (frames, discards and what it still holds) and hands out only well-formed
// frames; status records are cut out of status frames as the link cuts them and, with the text
// replies, go to a deck, whose status stays one the protocol knows.
#include "src/vlan/VLanCommand.h"
#include "src/vlan/VLanFramer.h"
#include "src/vlan/VTR.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

// The replies a deck takes, given in turn to the text frames.
constexpr int kCodes[] = {CommandCode('S', 'E'), CommandCode('A', 'P'), CommandCode('D', 'T'),
                          CommandCode('R', 'O'), CommandCode('R', 'I'), CommandCode('C', 'A')};

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void CheckDeck(const VTR& deck)
{
    const int status = deck.GetStatus();
    Check(status >= 0 && status <= VTR::kStatusOffLine);
}

void Dispatch(const VLanFramer::Frame& frame, VTR& deck, std::size_t* textCount)
{
    if (frame.kind == VLanFramer::Kind::Text) {
        Check(frame.bytes.find(VLanFramer::CR) == std::string::npos);
        Check(frame.size == frame.bytes.size() + 1 && frame.size < VLanFramer::kFrameCapacity);
        deck.OnReply(kCodes[(*textCount)++ % std::size(kCodes)], frame.bytes, 0);
        CheckDeck(deck);
        return;
    }
    if (frame.kind != VLanFramer::Kind::Binary)
        return;
    const std::string& f = frame.bytes;
    Check(f.size() >= 3 && f[0] == VLanFramer::ESC);
    Check(frame.size == static_cast<unsigned char>(f[2]) + 4u && f.size() == frame.size - 1);
    Check(frame.size < VLanFramer::kFrameCapacity);
    if (f[1] != 2 || static_cast<signed char>(f[2]) <= 0)
        return;
    std::string_view data = std::string_view(f).substr(3);
    while (!data.empty()) {
        const std::size_t length = VLanFramer::StatusRecordLength(data);
        if (length == 0)
            break;
        Check(length == 2 || length == 6 || length == 7);
        deck.OnReply(2, data.substr(0, length), 0);
        CheckDeck(deck);
        data.remove_prefix(length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The read sizes: 1 to 16 bytes, or everything at once.
    const std::size_t chunk = data[0] % 17 == 0 ? size : data[0] % 17;
    const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

    auto framer = std::make_unique<VLanFramer>();
    VTR deck(0); // no link: what it would send goes nowhere
    std::size_t taken = 0;
    std::size_t out = 0;
    std::size_t texts = 0;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        const std::size_t room = framer->Room();
        const std::string_view piece = stream.substr(at, chunk);
        framer->Append(piece);
        taken += std::min(room, piece.size());
        for (auto f = framer->Extract(); f.kind != VLanFramer::Kind::None; f = framer->Extract()) {
            Check(f.size > 0);
            out += f.size;
            Dispatch(f, deck, &texts);
        }
        Check(framer->Count() <= VLanFramer::kBufferSize && taken == out + framer->Count());
    }
    return 0;
}
