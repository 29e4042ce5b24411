#include "history/text_packing.h"

#include "history/history_error.h"

#include <nettle/sha2.h>
#include <zlib.h>

namespace kavio::history {

std::string ContentHash(std::string_view bytes)
{
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    std::string digest(SHA256_DIGEST_SIZE, '\0');
    sha256_digest(&context, digest.size(), reinterpret_cast<uint8_t*>(digest.data()));
    return digest;
}

TPackedText Pack(std::string_view bytes)
{
    // Level 6, zlib's default: on Japanese prose it keeps 42% of the bytes where level 1 keeps
    // 45%, for about twice the time (some 20 ms a megabyte, on the worker); level 9 gains
    // nothing more (history_bench prints the table).
    uLongf size = compressBound(bytes.size());
    std::string data(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(data.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  bytes.size(), 6) != Z_OK ||
        size >= bytes.size())
        return {TPacking::Plain, std::string(bytes)};
    data.resize(size);
    return {TPacking::Zlib, std::move(data)};
}

std::string Unpack(TPacking packing, std::string_view data, size_t size)
{
    if (packing == TPacking::Plain) {
        if (data.size() != size)
            throw EHistoryDamaged("履歴の版の長さが合いません");
        return std::string(data);
    }
    if (packing != TPacking::Zlib)
        throw EHistoryDamaged("履歴の版の形式が不明です");
    std::string bytes(size, '\0');
    uLongf unpacked = size;
    const int code = uncompress(reinterpret_cast<Bytef*>(bytes.data()), &unpacked,
                                reinterpret_cast<const Bytef*>(data.data()), data.size());
    if (code != Z_OK || unpacked != size)
        throw EHistoryDamaged("履歴の版を展開できません");
    return bytes;
}

}  // namespace kavio::history
