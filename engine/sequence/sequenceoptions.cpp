/*
 * Turns the sequence commands' parameters into typed values. The record reader passes each key to
 * the getter for its type and writes straight into the caller's struct, while the format reader
 * converts a single word and reports a bad one on the console itself.
 */
#include "engine/sequence/sequenceoptions.h"

#include "engine/core/messages.h"
#include "engine/core/params.h"

// The && chain stops at the first getter that fails, so keys are read in the written order and
// later fields keep their previous values. A caller must therefore not use the record after false.
// tryReciprocal is left untouched.
bool readSequenceOptions(const JsonObject &o, SequenceOptions &s) {
    return getBool(o, "ArrayType_PP", s.arrayTypePp) && getBool(o, "ArrayType_PD", s.arrayTypePd) &&
           getBool(o, "ArrayType_DD", s.arrayTypeDd) && getBool(o, "ArrayType_EqDD", s.arrayTypeEqDd) &&
           getBool(o, "ArrayType_Wn", s.arrayTypeWn) && getBool(o, "ArrayType_Ws", s.arrayTypeWs) &&
           getBool(o, "ArrayType_Gr", s.arrayTypeGr) && getUnsignedList(o, "ArrayPar_A", s.arrayParA) &&
           getSignedList(o, "ArrayPar_N", s.arrayParN) &&
           getUnsigned(o, "ArrayPar_TXIncr", s.arrayParTxIncr) && getBool(o, "ModeDir_Hor", s.modeDirHor) &&
           getBool(o, "ModeDir_Vert", s.modeDirVert) && getBool(o, "ModeDir_Diag1", s.modeDirDiag1) &&
           getBool(o, "ModeDir_Diag2", s.modeDirDiag2) && getBool(o, "ModeCable_TX_CC", s.modeCableTxCc) &&
           getBool(o, "ModeCable_TX_XC", s.modeCableTxXc) && getBool(o, "ModeCable_RX_CC", s.modeCableRxCc) &&
           getBool(o, "ModeCable_RX_XC", s.modeCableRxXc) &&
           getBoolList(o, "ModeCable_TXs", s.modeCableTXs) &&
           getBoolList(o, "ModeCable_RXs", s.modeCableRXs) &&
           getBool(o, "ModeCable_OptimElName", s.modeCableOptimElName) &&
           getDouble(o, "Filter_Kmin", s.filterKmin) && getDouble(o, "Filter_Kmax", s.filterKmax) &&
           getBool(o, "CreateReciprocals", s.createReciprocals);
}

bool readSequenceFormat(const WString &word, std::uint64_t &format) {
    if (word.toUnsigned(format))
        return true;
    // Unlike the record reader, this one prints its own message, so a caller that printed another
    // would report the error twice.
    printConsole(msg::kBadParameter);
    return false;
}
