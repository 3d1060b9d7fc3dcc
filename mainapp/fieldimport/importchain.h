// The import chain of the import workspace: the import button's way for each "File format:" entry, the
// arrangement steps a binary file's schedule goes through, the text instrument readers, and the question that
// asks the user for a binary file. The workspace window holds one and only shows it: its import button starts
// the chain, its binary import dialog answers the chain's question. A test gives a window a chain with steps
// of its own.
#pragma once

#include "mainapp/fieldimport/arrangement.h"
#include "mainapp/fieldimport/dispatch.h"
#include "mainapp/fieldimport/workspace.h"
#include "platform/filedialog.h"
#include "platform/process.h"
#include "platform/prompt.h"

#include <functional>
#include <string>

namespace fieldimport {

// What the chain uses of the program: the boxes, the file dialog, the process starter and the log, and the
// folder the converter programs are found in.
struct ChainServices {
    quarvo::Prompt &prompt;
    quarvo::FileDialog &dialog;
    quarvo::ProcessStarter &starter;
    ErrorLog &log;
    std::string programFolder;
};

struct ImportChain {
    // The arrangement steps of a binary import (all of the program's; a test may take some away).
    ScheduleArrangement arrangement = programArrangement();
    // The text instrument readers by "File format:" entry ("MAE Tsv", "PASI Txt", "ARES Uds",
    // "Siber-48 csv"); a missing one is refused as not available.
    std::function<TextReader(const std::string &format)> textReader;
    // Asks the user for a binary file and its option, and gives each answer to `run`, which imports it into
    // the workspace the chain was started on, with the services it was started with; `run` holds them until
    // the question returns. Not set: the binary format does nothing.
    std::function<void(const BinRun &run)> askBinFile;

    // The program's chain: every arrangement step and every text reader; no question yet.
    ImportChain();

    // The import of a "File format:" entry: the binary question, a text instrument file whose schedule the
    // workspace shows, or a converter program started. A text that is no entry does nothing.
    void start(const std::string &format, ImportWorkspaceModel &workspace,
               const ChainServices &services) const;
    // The binary import of the request through the arrangement; the workspace shows its schedule.
    BinImportOutcome importBinFile(const BinImportRequest &request, ImportWorkspaceModel &workspace,
                                   ErrorLog &log, quarvo::Prompt &prompt) const;
};

} // namespace fieldimport
