/*
 * Reads a binary file through one buffered window and encodes numbers into strings in the same
 * little-endian order. The typed reads go through readLittleEndian to bytes, which copies from the
 * window and calls fill when position_ lies outside it. Seeking only moves position_; the file
 * itself is touched at the next fill.
 */
#include "viewer/datafile/bytefile.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {
constexpr std::size_t kBufferSize = 1 << 16;

template <class T> T fromLittleEndian(const unsigned char *bytes) {
    using U = std::make_unsigned_t<T>;
    U v = 0;
    // Starts at the highest byte, so the bytes 34 12 (hex) become 12 and then 1234, whatever the
    // byte order of the machine.
    for (std::size_t b = sizeof(T); b-- > 0;)
        v = static_cast<U>((v << 8) | bytes[b]);
    return static_cast<T>(v);
}

void appendBytes(std::string &out, std::uint64_t value, int count) {
    for (int b = 0; b < count; ++b)
        out.push_back(static_cast<char>((value >> (8 * b)) & 0xFFu));
}
} // namespace

ByteFile::ByteFile(const std::string &path) : in_(path, std::ios::binary) {
    if (!in_)
        return;
    in_.seekg(0, std::ios::end);
    const std::streamoff end = in_.tellg();
    // tellg gives -1 on failure. open_ is set last, so each early return leaves the file counted
    // as not open.
    if (end < 0)
        return;
    length_ = static_cast<std::uint64_t>(end);
    in_.seekg(0, std::ios::beg);
    buffer_.resize(kBufferSize);
    open_ = static_cast<bool>(in_);
}

bool ByteFile::seek(std::uint64_t position) {
    // The end itself is a valid position, with nothing remaining.
    if (!open_ || position > length_)
        return false;
    position_ = position;
    return true;
}

bool ByteFile::fill() {
    bufferStart_ = position_;
    // Near the end only the bytes that are left are requested, so a short count means a real read
    // failure.
    const std::uint64_t want = std::min<std::uint64_t>(buffer_.size(), length_ - position_);
    // A stream left in a failed state would refuse the seek and the read.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(position_), std::ios::beg);
    in_.read(buffer_.data(), static_cast<std::streamsize>(want));
    bufferUsed_ = static_cast<std::size_t>(in_.gcount());
    return bufferUsed_ == want;
}

bool ByteFile::bytes(void *target, std::size_t count) {
    // A request that is too long is refused before anything is copied or moved. If a fill fails
    // later, the parts already copied stay in target and position_ stays advanced.
    if (!open_ || count > remaining())
        return false;
    auto *out = static_cast<char *>(target);
    while (count > 0) {
        if (position_ < bufferStart_ || position_ >= bufferStart_ + bufferUsed_) {
            if (!fill() || bufferUsed_ == 0)
                return false;
        }
        const std::size_t offset = static_cast<std::size_t>(position_ - bufferStart_);
        // A request may span several windows: 100000 bytes from the start of a larger file are
        // copied as 65536 and then 34464.
        const std::size_t take = std::min(count, bufferUsed_ - offset);
        std::memcpy(out, buffer_.data() + offset, take);
        out += take;
        count -= take;
        position_ += take;
    }
    return true;
}

template <class T> bool ByteFile::readLittleEndian(T &value) {
    unsigned char b[sizeof(T)];
    if (!bytes(b, sizeof(T)))
        return false;
    value = fromLittleEndian<T>(b);
    return true;
}

bool ByteFile::u16(std::uint16_t &value) {
    return readLittleEndian(value);
}
bool ByteFile::i16(std::int16_t &value) {
    return readLittleEndian(value);
}
bool ByteFile::i32(std::int32_t &value) {
    return readLittleEndian(value);
}
bool ByteFile::f64(double &value) {
    std::uint64_t bits = 0;
    if (!readLittleEndian(bits))
        return false;
    value = std::bit_cast<double>(bits);
    return true;
}

void appendU16(std::string &out, std::uint16_t value) {
    appendBytes(out, value, 2);
}
void appendI32(std::string &out, std::int32_t value) {
    appendBytes(out, static_cast<std::uint32_t>(value), 4);
}
void appendF64(std::string &out, double value) {
    appendBytes(out, std::bit_cast<std::uint64_t>(value), 8);
}
// Overwrites four bytes in place without growing the string, so at + 4 must not exceed its size.
void storeI32(std::string &out, std::size_t at, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int b = 0; b < 4; ++b)
        out[at + static_cast<std::size_t>(b)] = static_cast<char>((v >> (8 * b)) & 0xFFu);
}
