/*
 * Turns a command's words and its parameter file into typed values. A JSON file passes through
 * readParameterFile into an object, and a record reader then copies its required keys into an
 * option struct. Option words are first upper-cased into a list of their own and matched one by
 * one: a later switch overrides an earlier one, while mesh content words add up. Results go out
 * through reference parameters, so after a false return a record can be partly filled.
 */
#include "engine/core/commandparams.h"

#include <new>

#include "engine/core/files.h"
#include "engine/core/messages.h"
#include "engine/core/params.h"

bool readParameterFile(const WString &pathWord, JsonObject &object) {
    FilePath path(pathWord);
    WString text;
    std::size_t pos = 0;
    // Cleared before the read, so that a file that cannot be read leaves nothing of an earlier one
    // behind.
    object.reset();
    // Parsing starts at position 0 and runs only after a successful read. Both failures end in the
    // same console line, which does not tell an absent file from malformed text.
    if (!readTextFile(text, path) || !object.parse(text, pos)) {
        printConsole(WString("Can't load the file: ") + path.text());
        return false;
    }
    return true;
}

bool readSequenceOptions(const JsonObject &o, SequenceOptions &s) {
    // The chain stops at the first getter that returns false: fields before it are already set,
    // those after it keep their old values. Reordering the getters changes what a refused record
    // holds.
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

bool readSensitivityOptions(const JsonObject &o, SensitivityOptions &s) {
    return getUnsignedList(o, "Sensitivity_Quad_ID", s.Sensitivity_Quad_ID) &&
           getBool(o, "Sensitivity_Abs", s.Sensitivity_Abs);
}

bool readImportOptions(const JsonObject &o, ImportOptions &s) {
    return getText(o, "ConfigFilePath", s.ConfigFilePath) && getText(o, "ConfigFileType", s.ConfigFileType) &&
           getText(o, "ConvTablePath", s.ConvTablePath) && getUnsigned(o, "ImportLevel", s.ImportLevel);
}

bool readExportOptions(const JsonObject &o, ExportOptions &s) {
    return getText(o, "OutputFilePath", s.OutputFilePath) && getText(o, "ExportEntity", s.ExportEntity) &&
           getText(o, "ExportMethod", s.ExportMethod) && getText(o, "ExportParams", s.ExportParams);
}

namespace {

// The words after the path, upper-cased; "Error: Memory" and a cancelled job when they cannot be held.
bool optionWords(JobContext &job, const WStringList &words, std::size_t first, WStringList &out) {
    out.clear();
    // If the list ends before first, the loop does not run and the result is an empty list with
    // true.
    for (std::size_t i = first; i < words.count(); ++i) {
        WString word = words[i];
        word.toUpper();
        if (!out.append(std::move(word))) {
            logError(msg::memory);
            job.cancel();
            return false;
        }
    }
    return true;
}

void ignoredWord(const WString &word) {
    logMessage("Warning: Bad command parameter, ignored");
    logMessage(word);
}

} // namespace

bool readSaveConfigurationWords(JobContext &job, const WStringList &words, std::size_t first,
                                bool &saveAsV1) {
    WStringList options;
    // False here means that memory ran out; the error is already logged and the job cancelled, so
    // the caller only passes it on.
    if (!optionWords(job, words, first, options))
        return false;
    // The last of V1 and V2 wins. Without either, saveAsV1 keeps the value the caller gave it,
    // which is therefore the default.
    for (const WString &word : options) {
        if (word == WString("V1"))
            saveAsV1 = true;
        else if (word == WString("V2"))
            saveAsV1 = false;
        else
            ignoredWord(word);
    }
    return true;
}

bool readSaveMeshWords(JobContext &job, const WStringList &words, std::size_t first,
                       SaveMeshOptions &options) {
    WStringList list;
    if (!optionWords(job, words, first, list))
        return false;
    // The index in this table is the number stored in meshFileFormat, so PLY gives 2. The loop
    // bound below must follow the table's length.
    static const char *const formats[] = {"VWER", "EVS", "PLY"};
    static const char *const contents[] = {"BIN", "TXT", "TXT2", "RES", "IP", "BOUNDS"};
    for (const WString &word : list) {
        bool known = true;
        if (word == WString("FULL")) {
            options.foregroundOnly = false;
        } else if (word == WString("FORE")) {
            options.foregroundOnly = true;
        } else {
            known = false;
            for (std::int32_t f = 0; f < 3 && !known; ++f)
                if (word == WString(formats[f])) {
                    options.meshFileFormat = f;
                    known = true;
                }
            // Repeated content words are kept, so TXT BOUNDS TXT gives three entries.
            for (const char *content : contents)
                if (!known && word == WString(content)) {
                    if (!options.meshContentWords.append(word)) {
                        logError(msg::memory);
                        job.cancel();
                        return false;
                    }
                    known = true;
                }
        }
        if (!known)
            ignoredWord(word);
    }
    return true;
}

bool readSequenceFormat(const WString &word, std::uint64_t &format) {
    if (word.toUnsigned(format))
        return true;
    printConsole(msg::badParameter);
    return false;
}

bool readSettingsGroup(const WString &word, std::int32_t &group) {
    // The index plus one is the group number and must agree with SettingsGroup: FORWARDMODEL at
    // index 2 gives 3. Unlike the option words, the word is compared without upper-casing, and on
    // false group is left unchanged.
    static const char *const names[] = {"MESH", "MODEL", "FORWARDMODEL", "INVERSION", "SENSITIVITY"};
    for (std::int32_t i = 0; i < 5; ++i) {
        if (word == WString(names[i])) {
            group = i + 1;
            return true;
        }
    }
    return false;
}
