// The options of GENERATESEQUENCE (its parameter file) and SAVESEQUENCE (its format number).
#pragma once

#include <cstdint>

#include "engine/core/json.h"
#include "engine/core/vector.h"
#include "engine/core/wstring.h"

// The parameter file of GENERATESEQUENCE; each field carries its key's name in lowerCamel case
// (arrayTypeDd for the key ArrayType_DD).
struct SequenceOptions {
    bool arrayTypePp = false, arrayTypePd = false, arrayTypeDd = false, arrayTypeEqDd = false;
    bool arrayTypeWn = false, arrayTypeWs = false, arrayTypeGr = false;
    IndexVector arrayParA; // unsigned values
    IndexVector arrayParN; // signed values
    std::uint64_t arrayParTxIncr = 0;
    bool modeDirHor = false, modeDirVert = false, modeDirDiag1 = false, modeDirDiag2 = false;
    bool modeCableTxCc = false, modeCableTxXc = false, modeCableRxCc = false, modeCableRxXc = false;
    ByteVector modeCableTXs, modeCableRXs;
    bool modeCableOptimElName = false;
    double filterKmin = -1, filterKmax = -1;
    bool createReciprocals = false;
    // Lets the transmit/receive check try a failing quadrupole as its reciprocal; no key sets it.
    bool tryReciprocal = false;
};

// Fills the record from the parameter file's object; every key is required (false, without a line,
// when one is missing or of a kind its getter does not take).
bool readSequenceOptions(const JsonObject &object, SequenceOptions &options);
// SAVESEQUENCE's format number; "Error: Bad Parameter" when it is no unsigned number.
bool readSequenceFormat(const WString &word, std::uint64_t &format);
