#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmo::pack {

// Little-endian integers in byte strings: the pack's directory and the save journal both store
// them this way. `at` must leave room for the whole value.
template <typename Unsigned>
[[nodiscard]] Unsigned readLittleEndian(std::string_view in, std::size_t at) {
    Unsigned v = 0;
    for (std::size_t k = sizeof(Unsigned); k-- > 0;) {
        v = static_cast<Unsigned>(v << 8 | static_cast<unsigned char>(in[at + k]));
    }
    return v;
}

template <typename Unsigned> void writeLittleEndian(std::string& out, std::size_t at, Unsigned v) {
    for (std::size_t k = 0; k < sizeof(Unsigned); ++k) {
        out[at + k] = static_cast<char>((v >> (8 * k)) & 0xFFu);
    }
}

} // namespace velmo::pack
