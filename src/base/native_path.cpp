#include "base/native_path.h"

#include "base/codepage.h"
#include "base/error.h"

namespace kavio::fs {

std::string ToNative(std::string_view path)
{
    bool ascii = true;
    for (unsigned char c : path)
        ascii = ascii && c < 0x80;
    if (ascii)
        return std::string(path);
    if (!cp932::IsValid(path))
        throw EKavioError("パス名に使えない文字が含まれています: " + cp932::ToUtf8(path));
    return cp932::ToUtf8(path);
}

bool FromNative(std::string_view native, std::string& path)
{
    cp932::EncodeResult r = cp932::FromUtf8(native);
    // A name with a placeholder character would come back as a path the code page cannot name.
    if (!r.ok() || !cp932::IsValid(r.bytes))
        return false;
    path = std::move(r.bytes);
    return true;
}

}  // namespace kavio::fs
