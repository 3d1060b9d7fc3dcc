// The options of GENERATESEQUENCE (its parameter file) and SAVESEQUENCE (its format number).
#pragma once

#include <cstdint>

#include "engine/core/json.h"
#include "engine/core/vector.h"
#include "engine/core/wstring.h"

// The parameter file of GENERATESEQUENCE; each field's key is its name.
struct SequenceOptions {
    bool ArrayType_PP = false, ArrayType_PD = false, ArrayType_DD = false, ArrayType_EqDD = false;
    bool ArrayType_Wn = false, ArrayType_Ws = false, ArrayType_Gr = false;
    IndexVector ArrayPar_A; // unsigned values
    IndexVector ArrayPar_N; // signed values
    std::uint64_t ArrayPar_TXIncr = 0;
    bool ModeDir_Hor = false, ModeDir_Vert = false, ModeDir_Diag1 = false, ModeDir_Diag2 = false;
    bool ModeCable_TX_CC = false, ModeCable_TX_XC = false, ModeCable_RX_CC = false, ModeCable_RX_XC = false;
    ByteVector ModeCable_TXs, ModeCable_RXs;
    bool ModeCable_OptimElName = false;
    double Filter_Kmin = -1, Filter_Kmax = -1;
    bool CreateReciprocals = false;
    // Lets the transmit/receive check try a failing quadrupole as its reciprocal; no key sets it.
    bool tryReciprocal = false;
};

// Fills the record from the parameter file's object; every key is required (false, without a line,
// when one is missing or of a kind its getter does not take).
bool readSequenceOptions(const JsonObject &object, SequenceOptions &options);
// SAVESEQUENCE's format number; "Error: Bad Parameter" when it is no unsigned number.
bool readSequenceFormat(const WString &word, std::uint64_t &format);
