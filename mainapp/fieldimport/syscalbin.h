// The resistivity meter's binary data file as the main program reads it, and the extraction of a
// temporary schedule from its records.
//
// File layout (little-endian): a header of 1029 bytes that is not interpreted, then one record per
// measurement. Each record is as long as its own kind says (kind 0: 248 bytes, 1: 280, 2: 296, 3: 304) and
// the next record starts where it ends. Fields read, by offset within the record: 2 the kind (16-bit);
// 16..28 x of A, B, M, N; 32..44 y; 48..60 z; 68 V (mV); 72 I (mA); 80 m; 84 q (32-bit floats). A pole whose
// x is the instrument's remote marker (99999.99 or 999999.0, compared by bit pattern) is a remote pole.
#pragma once

#include "mainapp/fieldimport/tempschedule.h"
#include "mainapp/project/errorlog.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fieldimport {

constexpr std::size_t kBinHeaderLength = 1029;

struct SyscalRecord {
    std::int16_t kind = 0;
    std::array<float, 4> x{}, y{}, z{}; // A, B, M, N
    float potential = 0, current = 0, m = 0, q = 0;
};

// The length of a record of the kind; 0 for a kind the file format does not know.
std::size_t recordLength(std::int16_t kind);
// Whether a pole's x marks it as remote.
bool isRemoteMarker(float x);

// The records a read left out: those left out one by one, and the record from which on the file could not
// be read at all (0: it was read to its end).
struct LeftOutRecords {
    std::vector<std::size_t> records;
    std::size_t unreadableFrom = 0;
    bool empty() const { return records.empty() && unreadableFrom == 0; }
};

// Reads every whole record of the file into `records` (replacing what they held).
// A record whose position, V or I is not a finite number, or that has a position beyond 1e7 m, is left out,
// and a non-finite m or q reads 0, each with a warning naming the record. Where a record's own fields show
// that it cannot be a record (a kind the format does not know, all four poles on one place: bytes lost inside
// the record area), the file is not readable from that record on: an error names it and the records before
// it are kept. `leftOut` says which records did not reach `records`.
// Read, or Failed after an error logged under "funReadSyscal" (records then empty): a file that cannot be
// read, or that gives no record. Bytes after the last whole record are reported as a warning and not read.
InstrumentRead readSyscalBin(const std::string &path, std::vector<SyscalRecord> &records, ErrorLog &log,
                             LeftOutRecords &leftOut);

// What the message box after a read says of the records it left out: how many, and which.
std::string leftOutMessage(const std::string &path, const LeftOutRecords &leftOut);

// The schedule of the records: electrodes numbered 1, 2, ... in order of first appearance of their exact
// position (the single-precision values compared as numbers), one quadrupole per record with 0 for a remote
// pole, and every record's V, I, q, m. Replaces the schedule's electrodes, quadrupoles and data; keeps its
// file.
void extractSchedule(const std::vector<SyscalRecord> &records, TempSchedule &schedule);

} // namespace fieldimport
