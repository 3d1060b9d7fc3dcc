#include "converters/core/dataset.h"

#include "converters/core/extract.h"
#include "converters/core/sorting.h"
#include "converters/core/text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace conv {

namespace {

const char *const kCrLf = "\r\n";

std::int32_t checkedSum(std::int64_t a, std::int64_t b) {
    return roundToInt32(static_cast<double>(a + b));
}

// IP of one record by the file's data type: window 1 for "3", the weighted mean of the ten windows for
// "4", 0 otherwise.
double recordIp(const AbemAmpHeader &header, const AbemAmpRecord &r) {
    if (header.dataType == "3")
        return r.ipValue[1];
    if (header.dataType != "4")
        return 0;
    double weighted = 0, weights = 0;
    for (int k = 1; k <= 10; ++k) {
        weighted += r.ipWeight[k] * r.ipValue[k];
        weights += r.ipWeight[k];
    }
    if (weights == 0.0)
        throw StepError("Division by zero: the IP window weights of measurement " + std::to_string(r.number) +
                        " add up to 0.");
    const double ip = weighted / weights;
    if (!std::isfinite(ip))
        throw overflowAt("Line " + std::to_string(r.line) + " of the ABEM file",
                         "the weighted mean of the IP windows", RangeError(doubleRange()));
    return ip;
}

// Cable and electrode numbers of the new electrodes (from `first` on) are 1 or more: a file that names
// an electrode 0 or below could not be loaded anywhere.
void checkNumbers(const std::vector<Electrode> &electrodes, std::size_t first) {
    for (std::size_t i = first; i < electrodes.size(); ++i)
        if (electrodes[i].cable < 1 || electrodes[i].number < 1)
            throw StepError("Invalid electrode number: cable " + std::to_string(electrodes[i].cable) +
                            ", electrode " + std::to_string(electrodes[i].number) +
                            " (numbers start from 1).");
}

// With a coordinates file the records name their electrodes by number; a number that the file does not
// list would reach the data file as an electrode that does not exist, which the engine refuses as a whole.
// The record's line is named instead.
void checkListed(const ConverterDataset &data, std::int32_t offset, const Quadrupole &d, int role,
                 bool takeOut, std::size_t line) {
    static const char *const kRoles[4] = {"A", "B", "M", "N"};
    if (d.cable[role] > offset && data.find(d.cable[role], d.electrode[role]) >= 0)
        return;
    throw StepError(
        "Line " + std::to_string(line) + " of the ABEM file: pole " + kRoles[role] + " names electrode " +
        std::to_string(d.electrode[role]) +
        (takeOut ? " of cable " + std::to_string(std::int64_t{d.cable[role]} - offset) : std::string()) +
        ", which the coordinates file does not list.");
}

// With a coordinates file a pole's values are the numbers of its electrode and, with take-out numbering, of
// its cable: rounded, 1.4 would name electrode 1 without a word. A number beyond what the data set holds
// is none that the coordinates file lists.
void setCoordinatesPole(const AbemAmpRecord &r, int role, bool takeOut, std::int32_t offset, Quadrupole &d) {
    static const char *const kPoleRoles[4] = {"A", "B", "M", "N"};
    const Point p = r.pole(role);
    const std::string pole =
        "Line " + std::to_string(r.line) + " of the ABEM file: pole " + kPoleRoles[role] + " names ";
    const auto largest = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    const char *const notWhole = ", which is not a whole number.";
    const char *const notListed = ", which the coordinates file does not list.";
    double cable = offset + 1.0;
    std::string ofCable;
    if (takeOut) {
        if (p[1] != std::trunc(p[1]))
            throw StepError(pole + "cable " + formatGeneral(p[1]) + notWhole);
        cable = offset + p[1];
        ofCable = " of cable " + formatGeneral(p[1]);
    }
    const double number = takeOut ? p[2] : p[0];
    const std::string electrode = "electrode " + formatGeneral(number) + ofCable;
    if (number != std::trunc(number))
        throw StepError(pole + electrode + notWhole);
    if (std::fabs(number) > largest || cable < 1.0 || cable > largest)
        throw StepError(pole + electrode + notListed);
    d.cable[role] = static_cast<std::int32_t>(cable);
    d.electrode[role] = static_cast<std::int32_t>(number);
}

// Two poles on one electrode make no measurement: the engine and the main program leave out a data row
// that names an electrode twice, so the record is left out here already, and said so.
bool polesAllDifferent(const Quadrupole &d) {
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (d.cable[i] == d.cable[j] && d.electrode[i] == d.electrode[j])
                return false;
    return true;
}

// The same for an STG record before its remote poles get their electrodes: poles of the layout are one
// electrode by their number, remote poles (number 0) by their position, as they become remote electrodes.
bool stgPolesAllDifferent(const std::array<std::int32_t, 4> &numbers, const StgRecord &r) {
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (numbers[i] == numbers[j] && (numbers[i] != 0 || r.pole(i) == r.pole(j)))
                return false;
    return true;
}

std::string skippedRecordText(std::int32_t number, std::size_t line, const char *file) {
    return "Skipped record " + std::to_string(number) + " (line " + std::to_string(line) + " of the " + file +
           " file): its electrodes A, B, M and N are not all different.";
}

// The records left out go with the reader's warnings of the report too.
void showSkipped(const std::vector<std::string> &skipped, Report &report, MessageSink &sink) {
    report.warnings.insert(report.warnings.end(), skipped.begin(), skipped.end());
    showWarnings(sink, {}, skipped);
}

void showDuplicates(const std::string &list, MessageSink &sink) {
    if (list.empty())
        return;
    sink.show({std::string("Duplicated electrodes detected.") + kCrLf + list +
                   "Only the first occurence will be considered.",
               kWarningTitle, Icon::Exclamation});
}

// What a reader of the data file takes for something else within a cable name: blanks, tabs and line
// breaks end the row's field, and so do "," and "=" in the main program; "#" starts a tag there, "!" a
// comment. A blank is the first of them: the others follow it.
constexpr std::string_view kCableNameBreaks = " \t\r\n,=#!";

} // namespace

std::string cableNameOf(std::string text) {
    for (char &c : text)
        if (kCableNameBreaks.find(c) != std::string_view::npos)
            c = '_';
    return text;
}

std::optional<std::string> cableNameNote(const std::string &text) {
    if (text.find_first_of(kCableNameBreaks.substr(1)) == std::string::npos)
        return std::nullopt;
    return "The cable name \"" + text + "\" is written as \"" + cableNameOf(text) +
           "\": in a data file \"#\" starts a tag, \"!\" a comment, and blanks, tabs, line breaks, \",\" "
           "and \"=\" end a field.";
}

std::int32_t ConverterDataset::cableCount() const {
    return electrodes.empty() ? 0 : static_cast<std::int32_t>(cableNames.size() - 1);
}

std::int64_t ConverterDataset::find(std::int32_t cable, std::int32_t number) const {
    auto it = lookup_.find(key(cable, number));
    return it == lookup_.end() ? -1 : static_cast<std::int64_t>(it->second);
}

StepStatus ConverterDataset::appendAbem(const Schedule &schedule, const AbemAmpHeader &header,
                                        const AbemRecords &records, AbemImport option, bool takeOut,
                                        Report &report, MessageSink &sink) {
    ConverterDataset next;
    std::string duplicates;
    std::vector<std::string> renamed, skipped;
    try {
        if (electrodes.empty()) {
            // The first file starts the data set afresh.
            next.cableNames.assign(1, std::string());
        } else {
            next = *this;
        }
        const std::int32_t offset = cableCount();
        const std::vector<std::int32_t> fileCables = uniqueValues(schedule.cable);
        // Names go to the index of their cable number; indices the file leaves out get a name too, so
        // that every cable number up to the highest has one.
        std::int64_t highest = offset + static_cast<std::int64_t>(fileCables.size());
        for (std::int32_t c : fileCables) {
            if (c <= offset)
                throw StepError("Cable " + std::to_string(c) + " of the file is already in use.");
            highest = std::max<std::int64_t>(highest, c);
        }
        if (highest - offset > static_cast<std::int64_t>(schedule.xyz.size()) + 1)
            throw StepError("Cable numbers of the file leave too large a gap.");
        next.cableNames.resize(static_cast<std::size_t>(highest) + 1);
        for (std::int64_t c = offset + 1; c <= highest; ++c) {
            const std::string given = header.fileBase + "_" + std::to_string(c);
            next.cableNames[static_cast<std::size_t>(c)] = cableNameOf(given);
            if (const auto note = cableNameNote(given))
                renamed.push_back(*note);
        }

        for (std::size_t j = 0; j < schedule.xyz.size(); ++j) {
            Electrode e;
            e.cable = schedule.cable[j];
            e.number = schedule.number[j];
            e.xyz = schedule.xyz[j];
            next.electrodes.push_back(e);
        }
        checkNumbers(next.electrodes, electrodes.size());
        duplicates = next.createElecTable();
        next.elevationAndArrangement();

        if (option == AbemImport::FileCoordinates && schedule.quads.size() != records.size())
            throw StepError("The quadrupoles do not match the records.");
        next.quads.reserve(next.quads.size() + records.size());
        for (std::size_t q = 0; q < records.size(); ++q) {
            const AbemAmpRecord &r = records[q];
            Quadrupole d;
            for (int role = 0; role < 4; ++role) {
                if (option == AbemImport::CoordinatesFile) {
                    setCoordinatesPole(r, role, takeOut, offset, d);
                    checkListed(next, offset, d, role, takeOut, r.line);
                } else if (option == AbemImport::FileCoordinates) {
                    d.cable[role] = offset + 1;
                    d.electrode[role] = schedule.quads[q][role];
                } else {
                    d.cable[role] = offset + 1;
                    d.electrode[role] = profileNumber(r, role);
                }
            }
            if (!polesAllDifferent(d)) {
                skipped.push_back(skippedRecordText(r.number, r.line, "ABEM"));
                continue;
            }
            d.id = checkedSum(static_cast<std::int64_t>(next.quads.size()), 1); // its position
            d.v = r.voltage;
            d.i = r.current;
            d.vi = r.resistance;
            d.q = r.var;
            d.ip = recordIp(header, r);
            next.quads.push_back(d);
        }
        next.recomputeFactors();
    } catch (const std::exception &e) {
        return reportFailure(report, "funAssignToGlobal", e);
    }
    *this = std::move(next);
    showDuplicates(duplicates, sink);
    showWarnings(sink, {}, renamed);
    showSkipped(skipped, report, sink);
    return StepStatus::Done;
}

StepStatus ConverterDataset::appendStg(const Schedule &schedule, const StgRecords &records, Report &report,
                                       MessageSink &sink) {
    ConverterDataset next;
    std::string duplicates;
    std::vector<std::string> renamed, skipped;
    try {
        if (records.empty())
            throw StepError("No record in the file.");
        if (schedule.quads.size() != records.size())
            throw StepError("The quadrupoles do not match the records.");
        if (!electrodes.empty())
            next = *this;
        const std::int32_t cable = electrodes.empty() ? 1 : checkedSum(electrodes.back().cable, 1);
        const std::string name = cableNameOf(records.front().token9);
        if (const auto note = cableNameNote(records.front().token9))
            renamed.push_back(*note);
        next.cableNames.resize(static_cast<std::size_t>(cable) + 1);
        next.cableNames[static_cast<std::size_t>(cable)] = name;

        for (std::size_t j = 0; j < schedule.xyz.size(); ++j) {
            Electrode e;
            e.cable = cable;
            e.number = schedule.number[j];
            e.xyz = schedule.xyz[j];
            e.terrain = e.xyz[2];
            e.type = 2;
            next.electrodes.push_back(e);
        }

        // A pole without an electrode of the layout is a remote electrode: it gets a row of its own on
        // a remote cable, at the position the file gives, so that every quadrupole names real electrodes.
        const std::int32_t remoteCable = checkedSum(cable, 1);
        PointIndex remotes;
        std::int32_t remoteCount = 0;
        next.quads.reserve(next.quads.size() + records.size());
        for (std::size_t q = 0; q < records.size(); ++q) {
            const StgRecord &r = records[q];
            if (!stgPolesAllDifferent(schedule.quads[q], r)) {
                skipped.push_back(skippedRecordText(r.number, r.line, "STG"));
                continue;
            }
            Quadrupole d;
            d.id = checkedSum(static_cast<std::int64_t>(next.quads.size()), 1); // its position
            for (int role = 0; role < 4; ++role) {
                d.cable[role] = cable;
                d.electrode[role] = schedule.quads[q][role];
                if (d.electrode[role] != 0)
                    continue;
                const Point p = r.pole(role);
                std::int32_t number = remotes.find(p);
                if (number == 0) {
                    number = ++remoteCount;
                    remotes.add(p, number);
                    Electrode e;
                    e.cable = remoteCable;
                    e.number = number;
                    e.xyz = p;
                    e.terrain = p[2];
                    e.type = -2;
                    next.electrodes.push_back(e);
                }
                d.cable[role] = remoteCable;
                d.electrode[role] = number;
            }
            d.vi = r.resistance;
            d.q = r.quality;
            d.i = r.current;
            d.v = r.voltage;
            d.ip = r.ip;
            next.quads.push_back(d);
        }
        if (remoteCount > 0) {
            next.cableNames.resize(static_cast<std::size_t>(remoteCable) + 1);
            next.cableNames[static_cast<std::size_t>(remoteCable)] = name + "_REM";
        }
        checkNumbers(next.electrodes, electrodes.size());
        duplicates = next.createElecTable();
        next.recomputeFactors();
    } catch (const std::exception &e) {
        return reportFailure(report, "funAssignToGlobal", e);
    }
    *this = std::move(next);
    showDuplicates(duplicates, sink);
    showWarnings(sink, {}, renamed);
    showSkipped(skipped, report, sink);
    return StepStatus::Done;
}

std::string ConverterDataset::createElecTable() {
    lookup_.clear();
    byCable_.clear();
    lookup_.reserve(electrodes.size());
    std::vector<Electrode> kept;
    kept.reserve(electrodes.size());
    std::string duplicates;
    for (const Electrode &e : electrodes) {
        if (!lookup_.try_emplace(key(e.cable, e.number), kept.size()).second) {
            duplicates +=
                "Cable " + std::to_string(e.cable) + ", Electrode " + std::to_string(e.number) + kCrLf;
            continue;
        }
        kept.push_back(e);
    }
    if (kept.size() != electrodes.size())
        electrodes = std::move(kept);
    for (std::size_t i = 0; i < electrodes.size(); ++i)
        byCable_[electrodes[i].cable].push_back(i);
    for (auto &[cable, list] : byCable_)
        std::sort(list.begin(), list.end(), [this](std::size_t a, std::size_t b) {
            return electrodes[a].number < electrodes[b].number;
        });
    return duplicates;
}

void ConverterDataset::elevationAndArrangement() {
    for (const auto &[cable, list] : byCable_) {
        const std::size_t n = list.size();
        bool borehole = false;
        double top = 0;
        if (n >= 2) {
            top = electrodes[list[0]].xyz[2];
            std::vector<double> horizontal(n - 1), vertical(n - 1);
            for (std::size_t k = 1; k < n; ++k) {
                const Point &a = electrodes[list[k - 1]].xyz, &b = electrodes[list[k]].xyz;
                top = std::max(top, b[2]);
                horizontal[k - 1] = std::sqrt((b[1] - a[1]) * (b[1] - a[1]) + (b[0] - a[0]) * (b[0] - a[0]));
                vertical[k - 1] = std::fabs(b[2] - a[2]);
            }
            sortVector(horizontal);
            sortVector(vertical);
            // The middle spacing: position n / 2 (1-based), halves to the even neighbour.
            const auto middle = static_cast<std::size_t>(std::nearbyint(static_cast<double>(n) / 2.0));
            borehole = !(vertical[middle - 1] < horizontal[middle - 1]);
        }
        for (std::size_t i : list) {
            Electrode &e = electrodes[i];
            e.terrain = borehole ? top : e.xyz[2];
            e.type = e.terrain != e.xyz[2] ? 1 : 2;
            if (n < 3)
                e.type = static_cast<std::int16_t>(-e.type);
        }
    }
}

std::vector<double> ConverterDataset::geomFactor() const {
    std::vector<double> k(quads.size(), 0.0);
    for (std::size_t i = 0; i < quads.size(); ++i) {
        const Quadrupole &d = quads[i];
        const Electrode *pole[4];
        for (int role = 0; role < 4; ++role) {
            std::int64_t e = find(d.cable[role], d.electrode[role]);
            pole[role] = e < 0 ? nullptr : &electrodes[static_cast<std::size_t>(e)];
        }
        // 1/AM - 1/AN - 1/BM + 1/BN, then the same with the current electrode's image mirrored about
        // its terrain elevation; the terms of an absent pole are left out.
        bool valid = true;
        double sum = 0;
        for (int image = 0; image < 2; ++image)
            for (int c = 0; c < 2; ++c)
                for (int p = 2; p < 4; ++p) {
                    if (!pole[c] || !pole[p])
                        continue;
                    const Point &a = pole[c]->xyz, &m = pole[p]->xyz;
                    const double dx = a[0] - m[0], dy = a[1] - m[1];
                    const double dz = image ? a[2] + m[2] - 2.0 * pole[c]->terrain : a[2] - m[2];
                    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
                    if (r == 0.0) {
                        valid = false;
                        continue;
                    }
                    sum += (c == 0) == (p == 2) ? 1.0 / r : -1.0 / r;
                }
        const double value = valid && sum != 0.0 ? 4.0 * 3.1416 / sum : kUndefinedK;
        k[i] = std::isfinite(value) ? value : kUndefinedK;
    }
    return k;
}

void ConverterDataset::recomputeFactors() {
    const std::vector<double> k = geomFactor();
    for (std::size_t i = 0; i < quads.size(); ++i) {
        quads[i].k = k[i];
        quads[i].rho = quads[i].vi * k[i];
    }
}

} // namespace conv
