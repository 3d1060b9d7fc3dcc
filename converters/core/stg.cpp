/*
 * Turns a text data file into records, and those records into numbered electrodes and quadrupoles.
 * readStg passes over three header lines, splits each later line with one shared ParseLine and
 * checks the numeric fields as text before FieldReader converts them. A line that fails those
 * checks becomes a warning, while an overflow fails the whole read. extractStgSchedule takes the
 * finished records, tests their poles against the bound and has collectElectrodes number them.
 * Both catch their exceptions and answer with a StepStatus, leaving the reason in the Report.
 */
#include "converters/core/stg.h"

#include "converters/core/bound.h"
#include "converters/core/text.h"

namespace conv {

namespace {

// The record count that a header line states ("Records: 712"), or -1.
long long headerRecordCount(const std::string &line) {
    const std::size_t at = line.find("Records:");
    if (at == std::string::npos)
        return -1;
    // The 8 is the length of "Records:". When only blanks follow, i is npos and the digit loop
    // does not run.
    std::size_t i = line.find_first_not_of(" \t", at + 8);
    std::size_t j = i;
    // At most 12 digits are taken, which keeps stoll within a long long.
    while (j < line.size() && j - i < 12 && line[j] >= '0' && line[j] <= '9')
        ++j;
    if (i == std::string::npos || j == i)
        return -1;
    return std::stoll(line.substr(i, j - i));
}

} // namespace

StepStatus readStg(const std::string &path, StgRecords &records, Report &report) {
    records.clear();
    report.warnings.clear();
    try {
        if (countLines(path) < 3)
            throw StepError("The STG file has fewer than 3 lines.");
        LineReader in(path);
        std::string line;
        long long stated = -1;
        for (int l = 0; l < 3; ++l) {
            in.next(line);
            // The first header line that states a count wins; later ones are not searched.
            if (stated < 0)
                stated = headerRecordCount(line);
        }
        ParseLine p;
        FieldReader fields(p, "the STG file");
        auto number = [&](int position) { return fields.number(position); };
        std::size_t lineNumber = 3;
        // A line that is not read whole is refused and named; a blank line is no line of data.
        auto refuse = [&](const std::string &why) {
            report.warnings.push_back("Line " + std::to_string(lineNumber) + " refused: " + why);
        };
        while (in.next(line)) {
            ++lineNumber;
            p.addLine(line);
            fields.setLine(lineNumber);
            const int n = p.number();
            if (n == 0)
                continue;
            // This must come before any field is read: ParseLine clamps positions, so field 21 of
            // a 20-field line would silently repeat field 20.
            if (n < 21) {
                refuse("it has " + std::to_string(n) + " fields, a record has at least 21.");
                continue;
            }
            int bad = 0;
            // Fields 2, 3, 4 and 9 are words and go unchecked. Beyond 27 fields the one at n - 6
            // is checked as well: 28 fields give field 22, 31 give field 25. Otherwise the last
            // entry merely repeats field 1.
            for (int position :
                 {1, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, n > 27 ? n - 6 : 1})
                if (!isWholeNumber(p.text(position))) {
                    bad = position;
                    break;
                }
            if (bad != 0) {
                refuse("field " + std::to_string(bad) + " " + quotedField(p.text(bad)) + " is not a number.");
                continue;
            }
            StgRecord r;
            r.line = lineNumber;
            // A number too wide for 32 bits throws and ends the whole read, unlike the refusals
            // around it. Rounding comes first, so 0.4 is refused as 0.
            r.number = fields.int32(1);
            if (r.number == 0) {
                refuse("its record number is 0.");
                continue;
            }
            r.token2 = p.text(2), r.token3 = p.text(3), r.token4 = p.text(4);
            r.resistance = number(5);
            r.quality = number(6);
            r.current = number(7);
            r.voltage = fields.finite(r.current * r.resistance, "the voltage, field 5 times field 7,");
            r.apparentResistivity = number(8);
            r.token9 = p.text(9);
            for (int k = 0; k < 12; ++k)
                r.value(k) = number(10 + k);
            // Positions past the end are clamped: with 21 fields all six strings hold field 21,
            // with 24 the last three repeat field 24.
            std::string *tail[6] = {&r.token22, &r.token23, &r.token24, &r.token25, &r.token26, &r.token27};
            for (int k = 0; k < 6; ++k)
                *tail[k] = p.text(22 + k);
            if (n > 27)
                r.ip = fields.finite(number(n - 6) * 1000.0,
                                     "the IP in mV/V, field " + std::to_string(n - 6) + " times 1000,");
            records.push_back(std::move(r));
        }
        // The sign is tested first because -1 cast to unsigned would become a huge count.
        if (stated >= 0 && static_cast<unsigned long long>(stated) != records.size())
            report.warnings.push_back("The file's header gives " + std::to_string(stated) + " records, " +
                                      std::to_string(records.size()) + " were read.");
    } catch (const std::exception &e) {
        // Records read before the failure are dropped, but warnings already gathered stay in the
        // report.
        records.clear();
        return reportFailure(report, "", e);
    }
    return StepStatus::Done;
}

StepStatus extractStgSchedule(const StgRecords &records, Schedule &schedule, Report &report) {
    // Built aside and moved at the end, so a failure leaves the caller's schedule as it was.
    Schedule out;
    try {
        if (records.empty())
            throw StepError("No record in the file.");
        static const char *const kRoles[4] = {"A", "B", "M", "N"};
        for (const StgRecord &r : records)
            for (int role = 0; role < 4; ++role)
                if (!withinBound(r.pole(role)))
                    throw StepError("Line " + std::to_string(r.line) + " of the STG file: pole " +
                                    kRoles[role] + " at " + pointText(r.pole(role)) + " lies " +
                                    beyondBound());
        // The limit itself still counts as an electrode: x = 9999 gets a number, x = 9999.5 does
        // not.
        collectElectrodes(
            records, [](const Point &p) { return p[0] <= kStgRemoteX; }, out);
        if (out.xyz.empty())
            throw StepError("No electrode in the first record.");
    } catch (const std::exception &e) {
        return reportFailure(report, "funExtractSchedule", e);
    }
    schedule = std::move(out);
    return StepStatus::Done;
}

} // namespace conv
