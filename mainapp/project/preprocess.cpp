/*
 * Rewrites a whole text in place before it is parsed. One filter copies everything outside "!"
 * comments into a new string; the other collects the remote electrode's fields, checks that their
 * electrode line can be placed, and only then edits. The two share no state.
 */
#include "mainapp/project/preprocess.h"

#include "mainapp/project/numbers.h"

void removeComments(Project &, std::string &text) {
    std::string result;
    result.reserve(text.size());
    std::size_t rest = 0;
    while (rest < text.size()) {
        const auto bang = text.find('!', rest);
        if (bang == std::string::npos) {
            result.append(text, rest, std::string::npos);
            break;
        }
        result.append(text, rest, bang - rest);
        // The comment ends before its line end (CR LF or LF alone), which stays.
        const auto lf = text.find('\n', bang);
        // A comment on a last line without a line feed runs to the end of the text.
        if (lf == std::string::npos)
            break;
        // Copying resumes at the line end itself: "a!b\r\nc" becomes "a\r\nc".
        rest = (lf > bang && text[lf - 1] == '\r') ? lf - 1 : lf;
    }
    text = std::move(result);
}

namespace {

constexpr const char *kConvertSource = "funConvertRemoteElectrodes";
constexpr std::string_view kRemoteField = "000,00";
constexpr std::string_view kRemoteElectrodeLine = "Rem,01 -99.99 +.00000 +.00000 +.00000 048 \r\n";

bool fieldBoundary(const std::string &text, std::size_t pos) {
    if (pos >= text.size())
        return true;
    const char c = text[pos];
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

RemoteRewrite convertRemoteElectrodes(std::string &text, ErrorLog *log) {
    // lowerText changes bytes one for one, so positions found in this copy hold in the text too.
    const std::string lower = lowerText(text);
    if (lower.find("#ititle") == std::string::npos)
        return RemoteRewrite::Done;
    // Only whole fields name the remote electrode; digits inside a longer number stay as they are.
    std::vector<std::size_t> fields;
    for (auto pos = text.find(kRemoteField); pos != std::string::npos;
         pos = text.find(kRemoteField, pos + 1)) {
        if ((pos == 0 || fieldBoundary(text, pos - 1)) && fieldBoundary(text, pos + kRemoteField.size()))
            fields.push_back(pos);
    }
    if (fields.empty())
        return RemoteRewrite::Done;
    // Looked up before the first edit, so a failure leaves the text untouched.
    const auto elecEnd = lower.find("#elec_end");
    if (elecEnd == std::string::npos) {
        logTo(log, kErrorNumber, kConvertSource,
              "Remote electrodes found, but no #elec_end tag to add their electrode line before.");
        return RemoteRewrite::Failed;
    }
    // Both field texts are six characters long, so the collected positions and elecEnd stay valid;
    // the insertion, which shifts what follows, comes last.
    for (std::size_t pos : fields)
        text.replace(pos, kRemoteField.size(), "Rem,01");
    text.insert(elecEnd, kRemoteElectrodeLine);
    return RemoteRewrite::Done;
}
