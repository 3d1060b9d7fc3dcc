#include "mainapp/fieldimport/importchain.h"

#include "mainapp/fieldimport/textreaders.h"

namespace fieldimport {

ImportChain::ImportChain() : textReader(textReaderFor) {}

void ImportChain::start(const std::string &format, ImportWorkspaceModel &workspace,
                        const ChainServices &services) const {
    DispatchServices dispatch{services.prompt,
                              services.dialog,
                              services.starter,
                              services.log,
                              services.programFolder,
                              askBinFile,
                              textReader,
                              [&workspace](TempSchedule &&s) { workspace.showSchedule(std::move(s)); }};
    dispatchImport(format, dispatch);
}

BinImportOutcome ImportChain::importBinFile(const BinImportRequest &request, ImportWorkspaceModel &workspace,
                                            ErrorLog &log, quarvo::Prompt &prompt) const {
    return workspace.importBinFile(request, arrangement, log, prompt);
}

} // namespace fieldimport
