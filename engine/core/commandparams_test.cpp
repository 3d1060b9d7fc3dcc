/*
 * Tests the readers of parameter files, option words, format numbers and settings groups. The
 * record tests feed JSON text straight to the parser through a helper, while the file test writes
 * a temporary file to take the whole path from disk to object. Several checks look at the output
 * after a refusal too, which pins down what a failed reader leaves behind.
 */
#include "engine/core/commandparams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds the word list the option readers take. The tests pass the command word and the path as
// well, so the options begin at index 2.
WStringList wordsOf(std::initializer_list<const char *> list) {
    WStringList words;
    for (const char *w : list)
        words.append(WString(w));
    return words;
}

// A parse failure is recorded together with the text but does not end the test; the object is
// returned either way.
JsonObject parsed(const std::string &text) {
    JsonObject object;
    std::size_t pos = 0;
    EXPECT_TRUE(object.parse(WString(text), pos)) << text;
    return object;
}

// Mixes the spellings the getters accept: a boolean and a number as strings, a range as an
// unsigned list, an array with a negative value, and T and F for booleans. The unknown key and the
// comma before the closing brace must not cause a refusal.
const char *const fullSequence = R"({
 "ArrayType_PP": false, "ArrayType_PD": true, "ArrayType_DD": "true", "ArrayType_EqDD": false,
 "ArrayType_Wn": false, "ArrayType_Ws": false, "ArrayType_Gr": false,
 "ArrayPar_A": "1:3", "ArrayPar_N": [-1, 2], "ArrayPar_TXIncr": 1,
 "ModeDir_Hor": true, "ModeDir_Vert": false, "ModeDir_Diag1": false, "ModeDir_Diag2": false,
 "ModeCable_TX_CC": true, "ModeCable_TX_XC": false, "ModeCable_RX_CC": true, "ModeCable_RX_XC": false,
 "ModeCable_TXs": [true, false], "ModeCable_RXs": ["T", "F"], "ModeCable_OptimElName": false,
 "Filter_Kmin": -1, "Filter_Kmax": "5000", "CreateReciprocals": true, "Unused": 3,
})";

} // namespace

TEST(CommandParams, SequenceFileFillsEveryField) {
    SequenceOptions s;
    ASSERT_TRUE(readSequenceOptions(parsed(fullSequence), s));
    EXPECT_TRUE(s.ArrayType_PD);
    EXPECT_TRUE(s.ArrayType_DD); // a boolean written as a string
    // The range 1:3 expands to 1, 2 and 3. The size is asserted because the next line would index
    // past the end of a shorter list.
    ASSERT_EQ(s.ArrayPar_A.size(), 3u);
    EXPECT_EQ(s.ArrayPar_A[2], 3);
    ASSERT_EQ(s.ArrayPar_N.size(), 2u);
    EXPECT_EQ(s.ArrayPar_N[0], -1);
    EXPECT_EQ(s.ModeCable_RXs.size(), 2u);
    EXPECT_EQ(s.Filter_Kmax, 5000);
    EXPECT_TRUE(s.CreateReciprocals);
    EXPECT_FALSE(s.tryReciprocal);
}

TEST(CommandParams, EveryKeyIsRequiredAndTyped) {
    std::string text = fullSequence;
    SequenceOptions s;
    // Without its last key the record is refused after every other key was read.
    std::string missing = text;
    // 26 is the length of the searched text, from the opening quote to the comma, so the rest
    // remains valid JSON.
    missing.replace(missing.find("\"CreateReciprocals\": true,"), 26, "");
    EXPECT_FALSE(readSequenceOptions(parsed(missing), s));
    EXPECT_EQ(s.Filter_Kmax, 5000);
    // Letter case counts.
    std::string wrongCase = text;
    // Both spellings have 12 characters; only the case of the key changes.
    wrongCase.replace(wrongCase.find("ArrayType_PP"), 12, "arraytype_pp");
    SequenceOptions other;
    EXPECT_FALSE(readSequenceOptions(parsed(wrongCase), other));

    SensitivityOptions sens;
    EXPECT_TRUE(readSensitivityOptions(
        parsed(R"({"Sensitivity_Quad_ID": "1 4:6", "Sensitivity_Abs": "true"})"), sens));
    // Single numbers and ranges can be mixed: "1 4:6" stands for 1, 4, 5 and 6.
    EXPECT_EQ(sens.Sensitivity_Quad_ID.size(), 4u);
    EXPECT_TRUE(sens.Sensitivity_Abs);
    // A bare number is not taken as a list of one.
    EXPECT_FALSE(
        readSensitivityOptions(parsed(R"({"Sensitivity_Quad_ID": 3, "Sensitivity_Abs": true})"), sens));

    ImportOptions imp;
    // Inside the raw string the two backslashes are JSON's escape for a single one, and the
    // expected literal below also means one.
    EXPECT_TRUE(readImportOptions(
        parsed(
            R"({"ConfigFilePath": "a\\b.bin", "ConfigFileType": "BIN", "ConvTablePath": "", "ImportLevel": 2})"),
        imp));
    EXPECT_EQ(imp.ConfigFilePath.toNarrow(), "a\\b.bin"); // taken as it stands
    EXPECT_EQ(imp.ImportLevel, 2u);
    EXPECT_FALSE(readImportOptions(
        parsed(R"({"ConfigFilePath": 1, "ConfigFileType": "BIN", "ConvTablePath": "", "ImportLevel": 2})"),
        imp));

    ExportOptions exp;
    EXPECT_TRUE(readExportOptions(
        parsed(
            R"({"OutputFilePath": "o.xyz", "ExportEntity": "MODEL", "ExportMethod": "XYZ", "ExportParams": ""})"),
        exp));
    EXPECT_EQ(exp.ExportEntity.toNarrow(), "MODEL");
}

TEST(CommandParams, ParameterFileThatCannotBeReadOrParsed) {
    JsonObject object;
    // FilePath turns the backslashes into slashes, so this names a file below the root folder.
    EXPECT_FALSE(readParameterFile(WString("\\no\\such\\file.json"), object));
    std::string path = ::testing::TempDir() + "quarvo-params-bom.json";
    std::FILE *f = std::fopen(path.c_str(), "wb");
    // The file reader makes one character of each byte, so the text starts with three characters
    // that the parser must refuse.
    std::fputs("\xEF\xBB\xBF{\"a\": 1}", f); // a UTF-8 byte-order mark is no opening brace
    std::fclose(f);
    EXPECT_FALSE(readParameterFile(WString(path), object));
    // Opening with "wb" empties the file, so the second content differs from the first only by the
    // mark.
    f = std::fopen(path.c_str(), "wb");
    std::fputs("{\"a\": 1}", f);
    std::fclose(f);
    EXPECT_TRUE(readParameterFile(WString(path), object));
    std::remove(path.c_str());
}

TEST(CommandParams, OptionWordsOfSaveConfigurationAndSaveMesh) {
    JobContext job;
    struct ConfigCase {
        std::initializer_list<const char *> words;
        bool v1;
    } configCases[] = {
        {{"SAVECONFIGURATION", "out.data"}, false},
        {{"SAVECONFIGURATION", "out.data", "v1"}, true},
        {{"SAVECONFIGURATION", "out.data", "V1", "V2"}, false},
        {{"SAVECONFIGURATION", "out.data", "V1", "V3"}, true},
    };
    for (const ConfigCase &c : configCases) {
        // Starting from false shows in the first case that the flag is left alone without an
        // option word. The V3 case shows that an unknown word does not undo the V1 before it.
        bool v1 = false;
        EXPECT_TRUE(readSaveConfigurationWords(job, wordsOf(c.words), 2, v1));
        EXPECT_EQ(v1, c.v1);
    }

    SaveMeshOptions plain;
    EXPECT_TRUE(readSaveMeshWords(job, wordsOf({"SAVEMESH", "m.vwer"}), 2, plain));
    EXPECT_FALSE(plain.foregroundOnly);
    EXPECT_EQ(plain.meshFileFormat, 0);
    EXPECT_EQ(plain.meshContentWords.count(), 0u);

    SaveMeshOptions m;
    // Words of all kinds are interleaved in lower and mixed case. The unknown xyz is passed over
    // without failing the call, and the content words keep their order, with txt and Txt both kept
    // as TXT.
    EXPECT_TRUE(readSaveMeshWords(
        job, wordsOf({"SAVEMESH", "m", "fore", "txt", "ply", "bounds", "xyz", "Txt"}), 2, m));
    EXPECT_TRUE(m.foregroundOnly);
    EXPECT_EQ(m.meshFileFormat, 2);
    std::vector<std::string> content;
    for (const WString &w : m.meshContentWords)
        content.push_back(w.toNarrow());
    EXPECT_EQ(content, (std::vector<std::string>{"TXT", "BOUNDS", "TXT"}));
}

TEST(CommandParams, FormatNumbersAndSettingsGroups) {
    std::uint64_t format = 0;
    EXPECT_TRUE(readSequenceFormat(WString("2"), format));
    EXPECT_EQ(format, 2u);
    EXPECT_FALSE(readSequenceFormat(WString("x"), format));
    // The refused word must not disturb the number read before it.
    EXPECT_EQ(format, 2u);

    struct Case {
        const char *word;
        std::int32_t group; // 0: refused
    } cases[] = {{"MESH", 1},        {"MODEL", 2}, {"FORWARDMODEL", 3}, {"INVERSION", 4},
                 {"SENSITIVITY", 5}, {"mesh", 0},  {" MESH", 0},        {"", 0}};
    for (const Case &c : cases) {
        // Starts at 0, so a refused word passes only if the reader leaves the group untouched.
        std::int32_t group = 0;
        EXPECT_EQ(readSettingsGroup(WString(c.word), group), c.group != 0) << c.word;
        EXPECT_EQ(group, c.group) << c.word;
    }
}
