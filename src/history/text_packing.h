#pragma once

#include <string>
#include <string_view>

// How the history store keeps a text: a content hash that names it, so that identical texts are
// stored once, and the bytes compressed with zlib.
namespace kavio::history {

// The SHA-256 of the bytes (32 bytes).
std::string ContentHash(std::string_view bytes);

enum class TPacking { Plain = 0, Zlib = 1 };

struct TPackedText {
    TPacking Packing = TPacking::Plain;
    std::string Data;
};

// Zlib's stream of the bytes, or the bytes themselves where compressing gains nothing.
TPackedText Pack(std::string_view bytes);
// The bytes again. Throws EHistoryDamaged when the data does not unpack to exactly `size` bytes.
std::string Unpack(TPacking packing, std::string_view data, size_t size);

}  // namespace kavio::history
