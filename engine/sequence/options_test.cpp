/*
 * Pins down how parameter records are read: which spellings of a value are accepted, that a
 * missing or mistyped key refuses the record, and what the target holds afterwards. JSON text goes
 * through parsedObject to the readers, and the fields are then inspected. The sequence tests share
 * one complete record and derive their faulty variants from it by text replacement, so its exact
 * spelling matters to them.
 */
#include "engine/sequence/sequenceoptions.h"
#include "engine/sequence/transferoptions.h"
#include "engine/testsupport/words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Mixes value spellings on purpose: booleans as literals and as strings, a number as a string, and
// lists both as an array and as the range "1:3". The key "Unused" is read by no getter and must
// not cause a refusal.
const char *const kFullSequence = R"({
 "ArrayType_PP": false, "ArrayType_PD": true, "ArrayType_DD": "true", "ArrayType_EqDD": false,
 "ArrayType_Wn": false, "ArrayType_Ws": false, "ArrayType_Gr": false,
 "ArrayPar_A": "1:3", "ArrayPar_N": [-1, 2], "ArrayPar_TXIncr": 1,
 "ModeDir_Hor": true, "ModeDir_Vert": false, "ModeDir_Diag1": false, "ModeDir_Diag2": false,
 "ModeCable_TX_CC": true, "ModeCable_TX_XC": false, "ModeCable_RX_CC": true, "ModeCable_RX_XC": false,
 "ModeCable_TXs": [true, false], "ModeCable_RXs": ["T", "F"], "ModeCable_OptimElName": false,
 "Filter_Kmin": -1, "Filter_Kmax": "5000", "CreateReciprocals": true, "Unused": 3,
})";

} // namespace

TEST(SequenceOptions, ParameterFileFillsEveryField) {
    SequenceOptions s;
    ASSERT_TRUE(readSequenceOptions(parsedObject(kFullSequence), s));
    EXPECT_TRUE(s.arrayTypePd);
    EXPECT_TRUE(s.arrayTypeDd); // a boolean written as a string
    // The range "1:3" includes both ends and expands to 1, 2, 3.
    ASSERT_EQ(s.arrayParA.size(), 3u);
    EXPECT_EQ(s.arrayParA[2], 3);
    ASSERT_EQ(s.arrayParN.size(), 2u);
    EXPECT_EQ(s.arrayParN[0], -1);
    EXPECT_EQ(s.modeCableRXs.size(), 2u);
    EXPECT_EQ(s.filterKmax, 5000);
    EXPECT_TRUE(s.createReciprocals);
    // No key sets this field, so it must still have its default after a successful read.
    EXPECT_FALSE(s.tryReciprocal);
}

TEST(SequenceOptions, EveryKeyIsRequiredAndTyped) {
    std::string text = kFullSequence;
    SequenceOptions s;
    // Without its last key the record is refused after every other key was read.
    std::string missing = text;
    // The 26 characters are the key, its value and the comma. If the record's spacing changes,
    // find returns npos and replace throws instead of leaving the key in place unnoticed.
    missing.replace(missing.find("\"CreateReciprocals\": true,"), 26, "");
    EXPECT_FALSE(readSequenceOptions(parsedObject(missing), s));
    // The fields read before the failure keep their new values; a refused record is not rolled
    // back.
    EXPECT_EQ(s.filterKmax, 5000);
    // Letter case counts.
    std::string wrongCase = text;
    wrongCase.replace(wrongCase.find("ArrayType_PP"), 12, "arraytype_pp");
    SequenceOptions other;
    EXPECT_FALSE(readSequenceOptions(parsedObject(wrongCase), other));
}

TEST(TransferOptions, EveryKeyIsRequiredAndTextsAreTakenAsTheyStand) {
    ImportOptions imp;
    EXPECT_TRUE(readImportOptions(
        parsedObject(
            R"({"ConfigFilePath": "a\\b.bin", "ConfigFileType": "BIN", "ConvTablePath": "", "ImportLevel": 2})"),
        imp));
    // The raw literal holds the JSON escape for one backslash, and the ordinary C++ literal here
    // also stands for one, so the two texts match.
    EXPECT_EQ(imp.configFilePath.toNarrow(), "a\\b.bin"); // taken as it stands
    EXPECT_EQ(imp.importLevel, 2u);
    // A number is not converted to text: the value 1 for the path refuses the record.
    EXPECT_FALSE(readImportOptions(
        parsedObject(
            R"({"ConfigFilePath": 1, "ConfigFileType": "BIN", "ConvTablePath": "", "ImportLevel": 2})"),
        imp));

    ExportOptions exp;
    EXPECT_TRUE(readExportOptions(
        parsedObject(
            R"({"OutputFilePath": "o.xyz", "ExportEntity": "MODEL", "ExportMethod": "XYZ", "ExportParams": ""})"),
        exp));
    EXPECT_EQ(exp.exportEntity.toNarrow(), "MODEL");
}

TEST(SequenceOptions, FormatNumberIsAnUnsignedNumber) {
    std::uint64_t format = 0;
    EXPECT_TRUE(readSequenceFormat(WString("2"), format));
    EXPECT_EQ(format, 2u);
    EXPECT_FALSE(readSequenceFormat(WString("x"), format));
    // A refused word leaves the earlier number in place.
    EXPECT_EQ(format, 2u);
}
