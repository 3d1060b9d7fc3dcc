/*
 * Holds the dialog's choices and turns them into an import request. The three file buttons share
 * one helper that asks for a path and checks it; a held path is replaced only after those checks
 * pass, so a cancelled or refused choice keeps the earlier file. The final check looks at the
 * files the current option needs and gives either a filled request or the refusal text.
 */
#include "mainapp/fieldimport/bindialog.h"

#include "mainapp/fieldimport/dispatch.h"
#include "mainapp/project/loading.h"

#include <filesystem>

namespace fieldimport {

namespace {

// The open dialog of one of the three file buttons; the chosen path, or nothing.
std::optional<std::string> choose(quarvo::FileDialog &dialog, quarvo::Prompt &prompt, const char *title,
                                  const char *filter, const char *extension) {
    dialog.title = title;
    dialog.filter = filter;
    // The caller's dialog object can serve several buttons, so a name left from the previous use
    // is cleared.
    dialog.fileName.clear();
    const auto chosen = dialog.showOpen();
    if (!chosen || chosen->empty())
        return std::nullopt;
    // A null extension skips this test. It comes before the lookup on disk, so a missing file of
    // the wrong type gets the format message.
    if (extension && !hasExtension(*chosen, extension)) {
        prompt.message(kInvalidFormatText, std::string(kAppTitle) + " - Warning",
                       quarvo::PromptIcon::Exclamation);
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(*chosen)) {
        prompt.message(*chosen + " not found!", kAppTitle, quarvo::PromptIcon::Critical);
        return std::nullopt;
    }
    return chosen;
}

} // namespace

void BinDialogState::selectOption(BinOption chosen) {
    option = chosen;
    // Leaving the grid option discards an unchecked "Snake": going from Grid3D to Profile2D and
    // back shows it checked again.
    if (!snakeEnabled())
        snake = true;
}

bool BinDialogState::chooseBin(quarvo::FileDialog &dialog, quarvo::Prompt &prompt) {
    const auto chosen = choose(dialog, prompt, "Open Bin file", "Bin (*.bin)|*.bin|", "bin");
    if (chosen)
        binFile = *chosen;
    return bool(chosen);
}

bool BinDialogState::chooseSequence(quarvo::FileDialog &dialog, quarvo::Prompt &prompt) {
    const auto chosen = choose(dialog, prompt, "Open sequence TXT file", "Txt (*.txt)|*.txt|", "txt");
    if (chosen)
        sequenceFile = *chosen;
    return bool(chosen);
}

bool BinDialogState::chooseConversion(quarvo::FileDialog &dialog, quarvo::Prompt &prompt) {
    const auto chosen = choose(dialog, prompt, "Open Conversion Table TXT file",
                               "Txt (*.txt)|*.txt| All (*.*)|*.*|", nullptr);
    if (chosen)
        conversionFile = *chosen;
    return bool(chosen);
}

BinDialogState::Checked BinDialogState::request() const {
    if (binFile.empty())
        return {std::nullopt, kInvalidBinNameText};
    if (option == BinOption::SequenceLink && sequenceFile.empty())
        return {std::nullopt, kInvalidSequenceNameText};
    if (option == BinOption::ConversionTable && conversionFile.empty())
        return {std::nullopt, kInvalidConversionNameText};
    BinImportRequest r;
    r.option = option;
    r.binFile = binFile;
    r.sequenceFile = sequenceFile;
    r.conversionFile = conversionFile;
    // The held flag is true under Profile2D, because selecting that option sets it, so it is
    // masked here.
    r.snake = option != BinOption::Profile2D && snake;
    r.start = start;
    return {r, {}};
}

} // namespace fieldimport
