// File operations: two viewer data files on one mesh combined into a third. The output keeps the
// first input's nodes, hexahedra, electrodes and electrode attributes byte for byte and gets a new
// cell-array section of three arrays: "Operation" (the result), "File1_" + the first input's first
// array name and "File2_" + the second input's, with the values cell by cell.
#pragma once

#include <array>
#include <cstdint>
#include <string>

enum class FileOperation {
    Difference = 0,         // "File2 - File1"
    RelativeDifference = 1, // "(File2 - File1) / File1 %"
    Ratio = 2,              // "File2 / File1 %"
};

// The result of one cell; a first value of exactly 0 gives 100 in the percentage operations.
double applyFileOperation(FileOperation operation, double x1, double x2);

// The message for the first blank path of the dialog's three, in that order; empty when none is.
std::string fileOperationPathMessage(const std::string &file1, const std::string &file2,
                                     const std::string &output);

// The date and time written into both header records: year, month, day, hour, minute, second.
using FileStamp = std::array<std::uint16_t, 6>;
FileStamp currentFileStamp();

// Runs the operation. The output is written beside its target and renamed over it only when
// complete, so a failure leaves no output and never a half-written one. An output that is one of
// the inputs is refused before anything is opened for writing. False with a reason on failure.
bool runFileOperation(const std::string &file1, const std::string &file2, const std::string &output,
                      FileOperation operation, std::string *error = nullptr,
                      const FileStamp &stamp = currentFileStamp());
