// The dialog "IRIS Syscal Bin file import" without widgets: the three chosen files, the importing option
// with the controls it enables, and the request that "OK" hands to the import chain.
#pragma once

#include "mainapp/fieldimport/arrangement.h"
#include "mainapp/project/filetitle.h"
#include "platform/filedialog.h"
#include "platform/prompt.h"

#include <optional>
#include <string>

namespace fieldimport {

class BinDialogState {
public:
    // The held paths (the text boxes show their file names only).
    std::string binFile, sequenceFile, conversionFile;
    BinOption option = BinOption::SequenceLink;
    bool snake = true;
    StartCorner start = StartCorner::Xmin;

    // What each option enables.
    bool sequenceButtonEnabled() const { return option == BinOption::SequenceLink; }
    bool conversionButtonEnabled() const { return option == BinOption::ConversionTable; }
    bool numberingEnabled() const { return option == BinOption::Profile2D || option == BinOption::Grid3D; }
    bool snakeEnabled() const { return option == BinOption::Grid3D; }
    // "Snake" as shown: checked whenever it is disabled.
    bool snakeShown() const { return snakeEnabled() ? snake : true; }
    void selectOption(BinOption chosen);

    // The open dialog of each file box and its checks. True when a file was
    // taken (its name then goes into the text box).
    bool chooseBin(quarvo::FileDialog &dialog, quarvo::Prompt &prompt);
    bool chooseSequence(quarvo::FileDialog &dialog, quarvo::Prompt &prompt);
    bool chooseConversion(quarvo::FileDialog &dialog, quarvo::Prompt &prompt);

    // The checks of "OK": the request, or the message that refuses it.
    struct Checked {
        std::optional<BinImportRequest> request;
        std::string refusal;
    };
    Checked request() const;
};

inline constexpr const char *kBinDialogTitle = "IRIS Syscal Bin file import";
inline constexpr const char *kInvalidBinNameText = "Invalid BIN file name.";
inline constexpr const char *kInvalidSequenceNameText = "Invalid TXT sequence file name.";
inline constexpr const char *kInvalidConversionNameText = "Invalid Conversion Table file name.";

} // namespace fieldimport
