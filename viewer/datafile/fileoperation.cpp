/*
 * Combines two data files by copying sections 1, 2, 4 and 5 of the first input and appending a new
 * section 3 built from both inputs' cell arrays. Combiner streams everything into a temporary
 * file, and length_ counts the bytes so far, which is where the next section starts. The header
 * records go out first as a placeholder, are completed in memory as section positions become
 * known, and are written again at the end. The rename onto the target comes last, so the steps in
 * run() cannot be reordered freely.
 */
#include "viewer/datafile/fileoperation.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include <unistd.h>

#include "viewer/datafile/bytefile.h"
#include "viewer/datafile/vwerreader.h"
#include "viewer/datafile/vwerwriter.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRecordSize = 200;
constexpr std::size_t kTableAt = kRecordSize + 100; // the output's section table

bool isBlank(const std::string &text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The equivalence test recognises one existing file under two names, links included, but reports
// an error when a path does not exist, as with a new output. The resolved paths are compared then.
bool sameFile(const std::string &a, const std::string &b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec))
        return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) && !ec;
}

// The first array's section of one input: positioned behind the header, with the names read.
struct CellArrays {
    std::int32_t cells = 0;
    std::vector<std::string> names; // as stored, terminating zero byte included when present
};

// Leaves the file positioned at the first cell's values, so the caller can read rows at once
// without another seek.
bool readCellArrayHeader(ByteFile &file, std::uint64_t block, CellArrays &arrays, std::string &error) {
    if (!locateSection(file, block, 3, &error))
        return false;
    std::int32_t version = 0, count = 0;
    if (!file.i32(version) || version > 1 || !file.i32(arrays.cells) || !file.i32(count)) {
        error = "the cell arrays section is not valid";
        return false;
    }
    // Each name needs at least its 4-byte length, which bounds the count before the resize below
    // allocates for it.
    if (arrays.cells < 0 || count < 1 || static_cast<std::uint64_t>(count) > file.remaining() / 4) {
        error = "the cell arrays section has no array or a wrong count";
        return false;
    }
    arrays.names.resize(static_cast<std::size_t>(count));
    for (std::string &name : arrays.names) {
        std::int32_t length = 0;
        if (!file.i32(length) || length < 0 || static_cast<std::uint64_t>(length) > file.remaining()) {
            error = "an array name does not match the file";
            return false;
        }
        name.resize(static_cast<std::size_t>(length));
        if (!file.bytes(name.data(), name.size())) {
            error = "an array name is truncated";
            return false;
        }
    }
    const auto m = static_cast<std::uint64_t>(arrays.cells);
    // Dividing instead of multiplying keeps huge counts from overflowing, and m > 0 avoids a
    // division by zero. With 2 cells and 3 arrays, 48 bytes must remain: 48 / 8 / 2 = 3.
    if (m > 0 && arrays.names.size() > file.remaining() / 8 / m) {
        error = "the cell arrays section is truncated";
        return false;
    }
    return true;
}

class Combiner {
public:
    // The temporary name extends the target's own path, so the final rename stays within one
    // directory. The process id keeps two processes writing the same target apart.
    Combiner(const std::string &file1, const std::string &file2, const std::string &target)
        : in1_(file1), in2_(file2), target_(target),
          temp_(target + "." + std::to_string(::getpid()) + ".part") {}

    // Covers all the early returns in run(): until done_ is set, the temporary file is closed and
    // removed. The error code is ignored because the file may never have been created.
    ~Combiner() {
        if (!done_) {
            out_.close();
            std::error_code ec;
            fs::remove(temp_, ec);
        }
    }

    bool run(FileOperation operation, const FileStamp &stamp, std::string &error) {
        if (!in1_.isOpen() || !in2_.isOpen()) {
            error = "an input file cannot be opened";
            return false;
        }
        std::uint64_t block1 = 0, block2 = 0;
        if (!locateModelBlock(in1_, /*wholeUnits=*/false, block1, &error) ||
            !locateModelBlock(in2_, /*wholeUnits=*/false, block2, &error))
            return false;
        out_.open(temp_, std::ios::binary | std::ios::trunc);
        if (!out_) {
            error = "the output file cannot be created";
            return false;
        }
        header_ = viewerHeaderRecord({'E', 'R', 'T', 0}, stamp, /*fileOperationWords=*/true) +
                  viewerHeaderRecord({'V', 'W', 'R', 0}, stamp, /*fileOperationWords=*/true);
        // Reserves the header's space with a still empty section table; the finished header
        // overwrites it below.
        write(header_);
        for (int n : {1, 2, 4, 5})
            if (!copySection(block1, n, error))
                return false;

        // Read after the copying, because copySection moves in1_. From here to the end of the
        // value loop nothing may seek in either input.
        CellArrays arrays1, arrays2;
        if (!readCellArrayHeader(in1_, block1, arrays1, error) ||
            !readCellArrayHeader(in2_, block2, arrays2, error))
            return false;
        if (arrays1.cells != arrays2.cells) {
            error = "the two files have different cell counts";
            return false;
        }
        // Taken before the write below, which advances length_ past the section's start.
        const std::uint64_t cellStart = length_;
        std::string section;
        appendI32(section, 1);
        appendI32(section, arrays1.cells);
        appendI32(section, 3);
        for (const std::string &name :
             {std::string("Operation"), "File1_" + arrays1.names[0], "File2_" + arrays2.names[0]}) {
            // The length counts a stored terminating zero byte, so "File1_Resistivity" with its
            // zero gives 18, not 17.
            appendI32(section, static_cast<std::int32_t>(name.size()));
            section += name;
        }
        write(section);
        // Values are stored cell by cell, with all arrays of one cell together. A full row is read
        // from each input even though just its first value is used; otherwise the next cell would
        // start at the wrong place.
        std::vector<double> values1(arrays1.names.size()), values2(arrays2.names.size());
        for (std::int32_t c = 0; c < arrays1.cells; ++c) {
            if (!readValues(in1_, values1) || !readValues(in2_, values2)) {
                error = "a cell arrays section is truncated";
                return false;
            }
            section.clear();
            appendF64(section, applyFileOperation(operation, values1[0], values2[0]));
            appendF64(section, values1[0]);
            appendF64(section, values2[0]);
            write(section);
        }
        // Offsets and sizes in the header are signed 32-bit. As length_ only grows, this one check
        // also covers the entries copySection has already stored, before the header holding them
        // is written.
        if (length_ > static_cast<std::uint64_t>(INT32_MAX)) {
            error = "the output file would be too large";
            return false;
        }
        setEntry(3, cellStart, length_ - cellStart);
        // Offsets are 1-based: the model block starts at byte 200 and is stored as 201.
        storeI32(header_, 116, static_cast<std::int32_t>(kRecordSize + 1));
        storeI32(header_, 120, static_cast<std::int32_t>(length_ - kRecordSize));
        out_.seekp(0);
        out_.write(header_.data(), static_cast<std::streamsize>(header_.size()));
        // Closing flushes the buffer, and a failed stream stays failed, so the test after it
        // catches an error from any earlier write too.
        out_.close();
        if (!out_) {
            error = "the output file cannot be written";
            return false;
        }
        std::error_code ec;
        fs::rename(temp_, target_, ec);
        if (ec) {
            error = "the output file cannot be replaced";
            return false;
        }
        // Set after the rename, so that a failed rename still has its temporary file removed.
        done_ = true;
        return true;
    }

private:
    // Keeps length_ in step with the file. The final header rewrite bypasses it, since those bytes
    // are already counted.
    void write(const std::string &bytes) {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        length_ += bytes.size();
    }

    // Changes the header in memory only. Section 3 has its entry at 300 + 8 * 2 = 316, and a
    // section starting at byte 400 is stored as 400 - 200 + 1 = 201, relative to the model block
    // and 1-based.
    void setEntry(int n, std::uint64_t start, std::uint64_t size) {
        const std::size_t at = kTableAt + 8 * static_cast<std::size_t>(n - 1);
        storeI32(header_, at, static_cast<std::int32_t>(start - kRecordSize + 1));
        storeI32(header_, at + 4, static_cast<std::int32_t>(size));
    }

    // Section n of the first input, copied as it is; an absent section is skipped.
    bool copySection(std::uint64_t block, int n, std::string &error) {
        std::int32_t offset = 0, size = 0;
        if (!in1_.seek(block + 100 + 8 * static_cast<std::uint64_t>(n - 1)) || !in1_.i32(offset) ||
            !in1_.i32(size) || offset < 0 || size < 0 ||
            block + static_cast<std::uint64_t>(offset) >= in1_.length()) {
            error = "the section table of the first file is not valid";
            return false;
        }
        // The output's entry keeps its zeros, which marks the section as absent there as well.
        if (offset == 0 || size == 0)
            return true;
        const std::uint64_t start = block + static_cast<std::uint64_t>(offset) - 1;
        if (!in1_.seek(start) || static_cast<std::uint64_t>(size) > in1_.remaining()) {
            error = "a section of the first file is truncated";
            return false;
        }
        // Must come before the copying, while length_ is still the section's start.
        setEntry(n, length_, static_cast<std::uint64_t>(size));
        std::string chunk;
        for (std::uint64_t left = static_cast<std::uint64_t>(size); left > 0;) {
            // Pieces of at most 65536 bytes keep memory use independent of the section's size;
            // 150000 bytes go as 65536, 65536 and 18928.
            chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, 1 << 16)));
            if (!in1_.bytes(chunk.data(), chunk.size())) {
                error = "a section of the first file is truncated";
                return false;
            }
            write(chunk);
            left -= chunk.size();
        }
        return true;
    }

    static bool readValues(ByteFile &file, std::vector<double> &values) {
        for (double &v : values)
            if (!file.f64(v))
                return false;
        return true;
    }

    ByteFile in1_, in2_;
    std::string target_, temp_;
    std::ofstream out_;
    std::string header_;
    std::uint64_t length_ = 0;
    bool done_ = false;
};

} // namespace

// For x1 = 4 and x2 = 6 the results are 2, 50 and 150 in the order of the cases.
double applyFileOperation(FileOperation operation, double x1, double x2) {
    switch (operation) {
    case FileOperation::Difference:
        return x2 - x1;
    case FileOperation::RelativeDifference:
        return x1 == 0 ? 100 : (x2 - x1) / x1 * 100;
    case FileOperation::Ratio:
        return x1 == 0 ? 100 : x2 / x1 * 100;
    }
    return 0;
}

std::string fileOperationPathMessage(const std::string &file1, const std::string &file2,
                                     const std::string &output) {
    if (isBlank(file1))
        return "Insert a valid file name as File1";
    if (isBlank(file2))
        return "Insert a valid file name as File2";
    if (isBlank(output))
        return "Insert a valid output file name";
    return {};
}

FileStamp currentFileStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    // The C library counts years from 1900 and months from 0, so 126 and 11 become 2026 and 12.
    return {static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint16_t>(local.tm_mon + 1),
            static_cast<std::uint16_t>(local.tm_mday),        static_cast<std::uint16_t>(local.tm_hour),
            static_cast<std::uint16_t>(local.tm_min),         static_cast<std::uint16_t>(local.tm_sec)};
}

bool runFileOperation(const std::string &file1, const std::string &file2, const std::string &output,
                      FileOperation operation, std::string *error, const FileStamp &stamp) {
    std::string reason;
    bool ok = false;
    // Checked before a Combiner exists, so a refused call creates no temporary file.
    if (sameFile(output, file1) || sameFile(output, file2))
        reason = "the output file is one of the input files";
    else
        ok = Combiner(file1, file2, output).run(operation, stamp, reason);
    if (!ok && error)
        *error = reason;
    return ok;
}
