// Bounds-checked little-endian reading of a binary file. Every read states how many bytes it needs;
// a read past the end of the file fails instead of returning garbage, so a truncated or hostile
// file can be refused before anything is sized from its counts.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class ByteFile {
public:
    // Opens the file for reading; isOpen() tells whether that worked.
    explicit ByteFile(const std::string &path);

    bool isOpen() const { return open_; }
    std::uint64_t length() const { return length_; }
    std::uint64_t position() const { return position_; }
    std::uint64_t remaining() const { return length_ - position_; }

    // Moves to an absolute position; false (position unchanged) beyond the end of the file.
    bool seek(std::uint64_t position);

    // Each reads at the current position and advances; false when the file ends first.
    bool bytes(void *target, std::size_t count);
    bool u16(std::uint16_t &value);
    bool i16(std::int16_t &value);
    bool i32(std::int32_t &value);
    bool f64(double &value);

private:
    bool fill();
    template <class T> bool readLittleEndian(T &value);

    std::ifstream in_;
    bool open_ = false;
    std::uint64_t length_ = 0;
    std::uint64_t position_ = 0;
    // The buffered window [bufferStart_, bufferStart_ + buffer_.size()) of the file.
    std::vector<char> buffer_;
    std::uint64_t bufferStart_ = 0;
    std::size_t bufferUsed_ = 0;
};

// Little-endian encoding helpers shared by the writers.
void appendU16(std::string &out, std::uint16_t value);
void appendI32(std::string &out, std::int32_t value);
void appendF64(std::string &out, double value);
void storeI32(std::string &out, std::size_t at, std::int32_t value);
