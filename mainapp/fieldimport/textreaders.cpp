#include "mainapp/fieldimport/textreaders.h"

#include "mainapp/fieldimport/textlines.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/parseline.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace fieldimport {

namespace {

// One instrument file's reading: its source name, the line reports and the records read.
struct Reading {
    const char *source;
    ErrorLog &log;
    LineParser parser;
    std::vector<Poles> quadrupoles;
    std::vector<TempDatum> data;
    std::vector<int> lineOf; // the file's line of each record
    bool dataBegan = false;

    Reading(const char *name, ErrorLog &to, char separator) : source(name), log(to) {
        if (separator)
            parser.addParseChar(separator);
    }

    // The token of a column; a line shorter than the column gives its last token.
    std::string_view column(int t) const { return parser.token(std::min(t, parser.tokenCount())); }

    // The whole token of a column as a number; a line refused with its number otherwise.
    bool number(int line, int t, double &value) {
        if (wholeNumber(column(t), value))
            return true;
        log.error(source, "Line " + std::to_string(line) + ": column " + std::to_string(t) + " (\"" +
                              std::string(column(t)) + "\") is no number; the line is not imported.");
        return false;
    }

    // A value of the instrument's single precision.
    bool value(int line, int t, double scale, float &to) {
        double v = 0;
        if (!number(line, t, v))
            return false;
        v *= scale;
        if (!std::isfinite(static_cast<float>(v))) {
            log.error(source, "Line " + std::to_string(line) + ": column " + std::to_string(t) +
                                  " is out of range; the line is not imported.");
            return false;
        }
        to = static_cast<float>(v);
        return true;
    }

    // q or m: a field that is no number (or none of the instrument's single precision) reads 0, and the
    // line's V and I are kept.
    void measure(int line, int t, const char *name, float &to) {
        double v = 0;
        if (wholeNumber(column(t), v) && std::isfinite(static_cast<float>(v))) {
            to = static_cast<float>(v);
            return;
        }
        to = 0;
        log.warning(source, "Line " + std::to_string(line) + ": column " + std::to_string(t) + " (\"" +
                                std::string(column(t)) + "\") is no number; its " + name + " reads 0.");
    }

    // An electrode position within the physical bound; a line refused with its number otherwise.
    bool position(int line, int t, double &value) {
        if (!number(line, t, value))
            return false;
        if (std::abs(value) <= kMaxTextCoordinate)
            return true;
        log.error(source, "Line " + std::to_string(line) + ": column " + std::to_string(t) + " (\"" +
                              std::string(column(t)) +
                              "\") lies beyond 10000000 m; the line is not imported.");
        return false;
    }

    // The electrode spacing of a spacing line: a number above 0 and within the physical bound.
    bool spacing(int line, std::string_view token, double &value) {
        if (wholeNumber(token, value) && value > 0 && value <= kMaxTextCoordinate)
            return true;
        log.error(source, "Line " + std::to_string(line) + ": the electrode spacing \"" + std::string(token) +
                              "\" is no number above 0 and up to 10000000 m; the file is not imported.");
        return false;
    }

    // A line shorter than the last column read is taken with its last value in the missing columns.
    void checkLength(int line, int lastColumn) {
        if (parser.tokenCount() < lastColumn)
            log.warning(source, "Line " + std::to_string(line) + " has " +
                                    std::to_string(parser.tokenCount()) + " values, fewer than " +
                                    std::to_string(lastColumn) +
                                    ": its missing columns take its last value.");
    }

    // A line that is neither data nor a header line the format names, once the data began.
    void skipped(int line) {
        if (dataBegan && parser.tokenCount() > 0)
            log.warning(source, "Line " + std::to_string(line) + " is no data line and was skipped.");
    }

    InstrumentRead fail(const std::string &why, TempSchedule &schedule) {
        log.error(source, why);
        schedule.clear();
        return InstrumentRead::Failed;
    }
};

// The columns of a file that numbers its electrodes.
struct NumberedColumns {
    int firstPole;                          // column of A; B, M and N follow
    double poleShift;                       // added to the file's numbers (a file counting from 0)
    int iColumn, vColumn, qColumn, mColumn; // 0: the file gives no such value
    double scale;                           // V and I in the file's unit times this give mV and mA
};

// A data line of a numbered file into the reading; false when the line is refused.
bool readNumberedLine(Reading &r, int line, const NumberedColumns &c) {
    Poles poles{};
    for (int p = 0; p < 4; ++p) {
        double v = 0;
        if (!r.number(line, c.firstPole + p, v))
            return false;
        const double shifted = v + c.poleShift;
        if (!(shifted >= -0.5) || shifted > kMaxTextElectrode) {
            r.log.error(r.source, "Line " + std::to_string(line) + ": pole number " +
                                      std::string(r.column(c.firstPole + p)) +
                                      " names no electrode; the line is not imported.");
            return false;
        }
        poles[static_cast<std::size_t>(p)] = toInt32(shifted);
    }
    TempDatum d;
    if ((c.iColumn && !r.value(line, c.iColumn, c.scale, d.current)) ||
        (c.vColumn && !r.value(line, c.vColumn, c.scale, d.potential)))
        return false;
    if (c.qColumn)
        r.measure(line, c.qColumn, "q", d.q);
    if (c.mColumn && r.parser.tokenCount() >= c.mColumn)
        r.measure(line, c.mColumn, "m", d.m);
    r.checkLength(line, std::max({c.firstPole + 3, c.iColumn, c.vColumn, c.qColumn}));
    r.quadrupoles.push_back(poles);
    r.data.push_back(d);
    r.lineOf.push_back(line);
    r.dataBegan = true;
    return true;
}

// Refuses the records whose poles would lie beyond the physical bound at (k - 1) x spacing. Known only once
// the whole file is read: the last spacing line of a file is the one that places its electrodes.
void refuseFarPoles(Reading &r, double spacing) {
    std::size_t kept = 0;
    for (std::size_t j = 0; j < r.quadrupoles.size(); ++j) {
        const auto far = std::find_if(r.quadrupoles[j].begin(), r.quadrupoles[j].end(), [&](std::int32_t p) {
            return p > 0 && std::abs((p - 1) * spacing) > kMaxTextCoordinate;
        });
        if (far != r.quadrupoles[j].end()) {
            r.log.error(r.source, "Line " + std::to_string(r.lineOf[j]) + ": electrode " +
                                      std::to_string(*far) + " lies at " + numberText((*far - 1) * spacing) +
                                      " m, beyond 10000000 m; the line is not imported.");
            continue;
        }
        r.quadrupoles[kept] = r.quadrupoles[j];
        r.data[kept] = r.data[j];
        r.lineOf[kept] = r.lineOf[j];
        ++kept;
    }
    r.quadrupoles.resize(kept);
    r.data.resize(kept);
    r.lineOf.resize(kept);
}

// Electrodes 1..the highest pole number at (k - 1) x spacing on the x axis.
InstrumentRead finishNumbered(Reading &r, double spacing, const std::string &path, TempSchedule &schedule) {
    if (r.quadrupoles.empty())
        return r.fail("The file " + path + " holds no data line.", schedule);
    refuseFarPoles(r, spacing);
    if (r.quadrupoles.empty())
        return r.fail("The file " + path + " holds no data line whose electrodes lie within 10000000 m.",
                      schedule);
    std::int32_t count = 0;
    for (const Poles &q : r.quadrupoles)
        for (std::int32_t p : q)
            count = std::max(count, p);
    schedule.clear();
    schedule.file = path;
    for (std::int32_t k = 1; k <= count; ++k)
        schedule.electrodes.push_back({k, (k - 1) * spacing, 0, 0});
    schedule.quadrupoles = std::move(r.quadrupoles);
    schedule.data = std::move(r.data);
    return InstrumentRead::Read;
}

template <class Body> InstrumentRead guarded(Reading &r, TempSchedule &schedule, Body body) {
    try {
        return body();
    } catch (const std::exception &e) {
        return r.fail(e.what(), schedule);
    }
}

} // namespace

void distinctPositions(const std::vector<double> &positions, double tolerance, std::vector<double> &ascending,
                       std::vector<std::int32_t> &electrodeOf) {
    // Kept positions by value, each with its place in the walk; a position joins the earliest kept one within
    // the tolerance (kept positions lie at least the tolerance apart, so at most two are that close).
    std::map<double, std::int32_t> kept;
    std::vector<double> keptValues;
    std::vector<std::int32_t> joined(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const double p = positions[i];
        std::int32_t best = -1;
        for (auto it = kept.lower_bound(p - tolerance); it != kept.end() && it->first <= p + tolerance; ++it)
            if (std::abs(it->first - p) < tolerance && (best < 0 || it->second < best))
                best = it->second;
        if (best < 0) {
            best = static_cast<std::int32_t>(keptValues.size());
            keptValues.push_back(p);
            kept.emplace(p, best);
        }
        joined[i] = best;
    }
    std::vector<std::int32_t> placeOfKept(keptValues.size());
    ascending.clear();
    std::int32_t place = 0;
    for (const auto &[value, walk] : kept) {
        ascending.push_back(value);
        placeOfKept[static_cast<std::size_t>(walk)] = ++place;
    }
    electrodeOf.resize(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        electrodeOf[i] = placeOfKept[static_cast<std::size_t>(joined[i])];
}

// ARES file: 16 header lines, the spacing in token 2 of line 11, electrodes counted from 0.
InstrumentRead readAresFile(const std::string &path, TempSchedule &schedule, ErrorLog &log) {
    Reading r("funARESImport", log, '"');
    return guarded(r, schedule, [&] {
        std::vector<std::string> lines;
        if (!readTextLines(path, lines))
            return r.fail("The file " + path + " cannot be read.", schedule);
        if (lines.size() < 16)
            return r.fail("The file " + path + " has " + std::to_string(lines.size()) +
                              " lines, fewer than its 16 header lines.",
                          schedule);
        r.parser.addLine(lines[10]);
        double spacing = 0;
        if (!r.spacing(11, r.parser.token(2), spacing))
            return r.fail("The file " + path + " gives no usable electrode spacing.", schedule);
        const NumberedColumns columns{1, 1, 6, 7, 10, 11, 1};
        for (std::size_t i = 16; i < lines.size(); ++i) {
            const int line = static_cast<int>(i + 1);
            r.parser.addLine(lines[i]);
            if (r.parser.tokenCount() > 4)
                readNumberedLine(r, line, columns);
            else
                r.skipped(line);
        }
        return finishNumbered(r, spacing, path, schedule);
    });
}

namespace {

// A numbered file whose spacing stands on the lines that begin with `keyword` (the last one wins); the
// other lines are data when `isData` says so.
template <class IsData>
InstrumentRead readKeywordFile(Reading &r, const std::string &path, TempSchedule &schedule,
                               const char *keyword, const NumberedColumns &columns, IsData isData) {
    return guarded(r, schedule, [&] {
        std::vector<std::string> lines;
        if (!readTextLines(path, lines))
            return r.fail("The file " + path + " cannot be read.", schedule);
        double spacing = 0;
        bool spacingGiven = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int line = static_cast<int>(i + 1);
            r.parser.addLine(lines[i]);
            if (r.parser.token(1) == keyword) {
                if (!r.spacing(line, r.parser.token(2), spacing))
                    return r.fail("The file " + path + " gives no usable electrode spacing.", schedule);
                spacingGiven = true;
                continue;
            }
            if (isData(lines.size()))
                readNumberedLine(r, line, columns);
            else
                r.skipped(line);
        }
        if (!spacingGiven)
            r.log.warning(r.source, "The file " + path + " has no \"" + keyword +
                                        "\" line: its electrode spacing reads 0, every electrode at x = 0.");
        return finishNumbered(r, spacing, path, schedule);
    });
}

} // namespace

// MAE file: "intervallo:" lines give the spacing; a data line begins with its measurement number, from 1
// to the file's line count.
InstrumentRead readMaeFile(const std::string &path, TempSchedule &schedule, ErrorLog &log) {
    Reading r("funMAEImport", log, '"');
    return readKeywordFile(r, path, schedule, "intervallo:", NumberedColumns{2, 0, 6, 7, 10, 11, 1},
                           [&](std::size_t count) {
                               const double first = leadingNumber(r.parser.token(1));
                               return first >= 1 && first <= static_cast<double>(count);
                           });
}

// PASI file: "a[m]" lines give the spacing; a data line begins with a number other than 0 and has more
// than two values; V and I in volts and amperes.
InstrumentRead readPasiFile(const std::string &path, TempSchedule &schedule, ErrorLog &log) {
    Reading r("funPASIImport", log, '=');
    return readKeywordFile(
        r, path, schedule, "a[m]", NumberedColumns{1, 0, 7, 6, 0, 0, 1000},
        [&](std::size_t) { return leadingNumber(r.parser.token(1)) != 0 && r.parser.tokenCount() > 2; });
}

// SIBER file: one header line; the poles are given by their positions, which make the electrodes.
InstrumentRead readSiberFile(const std::string &path, TempSchedule &schedule, ErrorLog &log) {
    Reading r("funSIBERImport", log, 0);
    return guarded(r, schedule, [&] {
        std::vector<std::string> lines;
        if (!readTextLines(path, lines))
            return r.fail("The file " + path + " cannot be read.", schedule);
        if (lines.empty())
            return r.fail("The file " + path + " is empty.", schedule);
        std::vector<double> positions;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const int line = static_cast<int>(i + 1);
            r.parser.addLine(lines[i]);
            if (r.parser.tokenCount() <= 4) {
                r.skipped(line);
                continue;
            }
            double at[4];
            TempDatum d;
            bool ok = true;
            for (int p = 0; p < 4 && ok; ++p)
                ok = r.position(line, 2 + p, at[p]);
            ok = ok && r.value(line, 8, 1, d.potential) && r.value(line, 9, 1, d.current);
            if (!ok)
                continue;
            r.measure(line, 7, "m", d.m);
            r.measure(line, 10, "q", d.q);
            r.checkLength(line, 10);
            positions.insert(positions.end(), at, at + 4);
            r.quadrupoles.push_back({});
            r.data.push_back(d);
            r.dataBegan = true;
        }
        if (r.quadrupoles.empty())
            return r.fail("The file " + path + " holds no data line.", schedule);
        std::vector<double> ascending;
        std::vector<std::int32_t> electrodeOf;
        distinctPositions(positions, kSiberTolerance, ascending, electrodeOf);
        for (std::size_t j = 0; j < r.quadrupoles.size(); ++j)
            for (std::size_t p = 0; p < 4; ++p)
                r.quadrupoles[j][p] = electrodeOf[4 * j + p];
        schedule.clear();
        schedule.file = path;
        for (std::size_t k = 0; k < ascending.size(); ++k)
            schedule.electrodes.push_back({static_cast<std::int32_t>(k + 1), ascending[k], 0, 0});
        schedule.quadrupoles = std::move(r.quadrupoles);
        schedule.data = std::move(r.data);
        return InstrumentRead::Read;
    });
}

TextReader textReaderFor(const std::string &format) {
    if (format == "ARES Uds")
        return readAresFile;
    if (format == "Siber-48 csv")
        return readSiberFile;
    if (format == "MAE Tsv")
        return readMaeFile;
    if (format == "PASI Txt")
        return readPasiFile;
    return {};
}

} // namespace fieldimport
