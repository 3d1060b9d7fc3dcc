#include "engine/sequence/sequenceoptions.h"

#include "engine/core/messages.h"
#include "engine/core/params.h"

bool readSequenceOptions(const JsonObject &o, SequenceOptions &s) {
    return getBool(o, "ArrayType_PP", s.ArrayType_PP) && getBool(o, "ArrayType_PD", s.ArrayType_PD) &&
           getBool(o, "ArrayType_DD", s.ArrayType_DD) && getBool(o, "ArrayType_EqDD", s.ArrayType_EqDD) &&
           getBool(o, "ArrayType_Wn", s.ArrayType_Wn) && getBool(o, "ArrayType_Ws", s.ArrayType_Ws) &&
           getBool(o, "ArrayType_Gr", s.ArrayType_Gr) && getUnsignedList(o, "ArrayPar_A", s.ArrayPar_A) &&
           getSignedList(o, "ArrayPar_N", s.ArrayPar_N) &&
           getUnsigned(o, "ArrayPar_TXIncr", s.ArrayPar_TXIncr) && getBool(o, "ModeDir_Hor", s.ModeDir_Hor) &&
           getBool(o, "ModeDir_Vert", s.ModeDir_Vert) && getBool(o, "ModeDir_Diag1", s.ModeDir_Diag1) &&
           getBool(o, "ModeDir_Diag2", s.ModeDir_Diag2) && getBool(o, "ModeCable_TX_CC", s.ModeCable_TX_CC) &&
           getBool(o, "ModeCable_TX_XC", s.ModeCable_TX_XC) &&
           getBool(o, "ModeCable_RX_CC", s.ModeCable_RX_CC) &&
           getBool(o, "ModeCable_RX_XC", s.ModeCable_RX_XC) &&
           getBoolList(o, "ModeCable_TXs", s.ModeCable_TXs) &&
           getBoolList(o, "ModeCable_RXs", s.ModeCable_RXs) &&
           getBool(o, "ModeCable_OptimElName", s.ModeCable_OptimElName) &&
           getDouble(o, "Filter_Kmin", s.Filter_Kmin) && getDouble(o, "Filter_Kmax", s.Filter_Kmax) &&
           getBool(o, "CreateReciprocals", s.CreateReciprocals);
}

bool readSequenceFormat(const WString &word, std::uint64_t &format) {
    if (word.toUnsigned(format))
        return true;
    printConsole(msg::badParameter);
    return false;
}
