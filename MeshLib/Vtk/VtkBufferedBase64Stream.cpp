/*
 * Encodes written bytes as Base64 into a fixed buffer and passes the characters to the underlying
 * stream in large blocks. Input may arrive in pieces of any length: up to two bytes that do not
 * fill a triplet wait for the next call, and ending the stream pads and flushes what is left. A
 * session therefore needs its start, writes and end in that order. The grid writer at the end puts
 * this encoder in place of VTK's own Base64 stream.
 */
#include "MeshLib/Vtk/VtkBufferedBase64Stream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <vtkBase64OutputStream.h>
#include <vtkObjectFactory.h>
#include <vtkSmartPointer.h>

namespace MeshLib
{
namespace
{
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Output grows four characters at a time, so the buffer fills without a remainder: 65536
// characters hold 16384 triplets, or 49152 input bytes.
constexpr std::size_t buffer_size = std::size_t{1} << 16; // a multiple of 4

/// The two characters of every 12-bit group (a triplet is two groups), as
/// a word holding the first in its lowest byte and the second in the next:
/// stored on a little-endian machine, its low 16 bits give them in order.
struct CharacterPairs
{
    std::array<std::uint64_t, 4096> words{};
    constexpr CharacterPairs()
    {
        // Group 1 splits into the 6-bit values 0 and 1, 'A' and 'B', and is stored as 0x4241.
        for (unsigned v = 0; v < 4096; ++v)
            words[v] = static_cast<unsigned char>(alphabet[v >> 6]) |
                       (std::uint64_t{static_cast<unsigned char>(alphabet[v & 0x3f])} << 8);
    }
};
constexpr CharacterPairs character_pairs;

inline void encodeTriplet(unsigned char a, unsigned char b, unsigned char c, char* out)
{
    // The bytes 0x4D 0x61 0x6E form the groups 0x4D6 and 0x16E, which give "TW" and "Fu".
    unsigned const bits = (unsigned{a} << 16) | (unsigned{b} << 8) | unsigned{c};
    for (auto const group : {bits >> 12, bits & 0xfff})
    {
        auto const word = character_pairs.words[group];
        *out++ = static_cast<char>(word & 0xff);
        *out++ = static_cast<char>(word >> 8);
    }
}

/// Encodes `pairs` times six bytes into eight characters each, reading
/// eight bytes for every six (so two more than encoded must be readable).
/// Little-endian machines only.
inline void encodeSixByteGroups(unsigned char const* in, std::size_t pairs, char* out)
{
    for (std::size_t k = 0; k < pairs; ++k, in += 6, out += 8)
    {
        std::uint64_t v = 0;
        std::memcpy(&v, in, 8);
        v = __builtin_bswap64(v); // the first byte in the top bits
        // `a` takes bytes 0 to 2 and `b` bytes 3 to 5; the two extra bytes read end up in the low
        // 16 bits and are dropped.
        auto const a = static_cast<unsigned>(v >> 40);
        auto const b = static_cast<unsigned>(v >> 16) & 0xffffffu;
        auto const& word = character_pairs.words;
        std::uint64_t const chars = word[a >> 12] | (word[a & 0xfff] << 16) |
                                    (word[b >> 12] << 32) | (word[b & 0xfff] << 48);
        std::memcpy(out, &chars, 8);
    }
}
} // namespace

vtkStandardNewMacro(VtkBufferedBase64Stream);

VtkBufferedBase64Stream::VtkBufferedBase64Stream() : encoded_(buffer_size) {}

int VtkBufferedBase64Stream::StartWriting()
{
    if (!Superclass::StartWriting())
        return 0;
    pending_size_ = 0;
    encoded_size_ = 0;
    return 1;
}

int VtkBufferedBase64Stream::flush()
{
    if (encoded_size_ == 0)
        return 1;
    // The buffer counts as empty afterwards even if the stream failed; the failure shows only in
    // the return value.
    Stream->write(encoded_.data(), static_cast<std::streamsize>(encoded_size_));
    encoded_size_ = 0;
    return Stream->good() ? 1 : 0;
}

int VtkBufferedBase64Stream::Write(void const* data, size_t length)
{
    auto const* in = static_cast<unsigned char const*>(data);
    auto const* const end = in + length;

    // Complete a triplet begun by the previous call.
    if (pending_size_ > 0 && pending_size_ + length >= 3)
    {
        unsigned char t[3] = {pending_[0], pending_[1], 0};
        // With one byte pending, the loop starts at k = 1 and overwrites the value copied from
        // pending_[1], so that entry need not be set.
        for (std::size_t k = pending_size_; k < 3; ++k)
            t[k] = *in++;
        if (encoded_size_ + 4 > encoded_.size() && !flush())
            return 0;
        encodeTriplet(t[0], t[1], t[2], encoded_.data() + encoded_size_);
        encoded_size_ += 4;
        pending_size_ = 0;
    }

    while (end - in >= 3 && pending_size_ == 0)
    {
        if (encoded_size_ + 4 > encoded_.size() && !flush())
            return 0;
        // Each round is limited by the free buffer space or by the input. 100000 bytes into an
        // empty buffer take rounds of 16384, 16384 and 565 triplets, leaving one byte pending.
        std::size_t const room = (encoded_.size() - encoded_size_) / 4;
        std::size_t const triplets = std::min(room, static_cast<std::size_t>(end - in) / 3);
        char* out = encoded_.data() + encoded_size_;
        std::size_t k = 0;
        if constexpr (std::endian::native == std::endian::little)
        {
            // Two triplets at a time while eight bytes can be read.
            auto const readable = static_cast<std::size_t>(end - in);
            // The last group reads two bytes beyond its six, so 6 * pairs + 2 must not exceed
            // `readable`. With 12 bytes left only one pair qualifies, and the loop below encodes
            // the other two triplets.
            std::size_t const pairs =
                std::min(triplets / 2, readable >= 8 ? (readable - 2) / 6 : 0);
            encodeSixByteGroups(in, pairs, out);
            k = 2 * pairs;
            in += 6 * pairs;
            out += 8 * pairs;
        }
        for (; k < triplets; ++k, in += 3, out += 4)
            encodeTriplet(in[0], in[1], in[2], out);
        encoded_size_ += 4 * triplets;
    }

    // At most two bytes are pending after this, counting those kept from earlier calls.
    while (in != end)
        pending_[pending_size_++] = *in++;
    return 1;
}

int VtkBufferedBase64Stream::EndWriting()
{
    if (pending_size_ > 0)
    {
        if (encoded_size_ + 4 > encoded_.size() && !flush())
            return 0;
        char* out = encoded_.data() + encoded_size_;
        unsigned char const a = pending_[0];
        unsigned char const b = pending_size_ == 2 ? pending_[1] : 0;
        // One leftover byte gives two characters and "==", two give three and "=": 0x4D becomes
        // "TQ==", 0x4D 0x61 becomes "TWE=".
        out[0] = alphabet[a >> 2];
        out[1] = alphabet[((a & 0x03) << 4) | (b >> 4)];
        out[2] = pending_size_ == 2 ? alphabet[(b & 0x0f) << 2] : '=';
        out[3] = '=';
        encoded_size_ += 4;
        pending_size_ = 0;
    }
    return flush();
}

vtkStandardNewMacro(VtkBufferedXMLUnstructuredGridWriter);

void VtkBufferedXMLUnstructuredGridWriter::SetDataStream(vtkOutputStream* stream)
{
    // Only Base64 streams are replaced, and the one passed in is then not forwarded; null and
    // other kinds of stream go through unchanged.
    if (stream != nullptr && stream->IsA("vtkBase64OutputStream"))
    {
        auto const buffered = vtkSmartPointer<VtkBufferedBase64Stream>::New();
        Superclass::SetDataStream(buffered);
        return;
    }
    Superclass::SetDataStream(stream);
}
} // namespace MeshLib
