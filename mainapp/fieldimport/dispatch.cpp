/*
 * Holds the list of import format entries, built once on first use, and an extension test on a
 * path's last three characters, so only lower-case three-letter extensions can match.
 */
#include "mainapp/fieldimport/dispatch.h"

#include "mainapp/project/numbers.h"

namespace fieldimport {

const std::vector<std::string> &fileFormats() {
    static const std::vector<std::string> kFormats = {kBinFormat, "MAE Tsv",  "ABEM file",   "AGI STG",
                                                      "PASI Txt", "ARES Uds", "Siber-48 csv"};
    return kFormats;
}

bool hasExtension(const std::string &path, const std::string &extension) {
    return path.size() >= 3 && lowerText(path.substr(path.size() - 3)) == extension;
}

} // namespace fieldimport
