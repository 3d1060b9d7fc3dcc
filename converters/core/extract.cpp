/*
 * Turns the records of one ABEM file into the electrodes of a Schedule. One way collects the
 * positions the poles have in the records; the other reads each pole's x as an electrode number
 * and computes the position from the header's base point and spacing. Both work on a local
 * Schedule and move it to the caller's at the end, so a failure, which is reported through
 * reportFailure, leaves the caller's schedule untouched.
 */
#include "converters/core/extract.h"

#include "converters/core/sorting.h"
#include "converters/core/text.h"

#include <algorithm>
#include <cmath>

namespace conv {

namespace {

// A pole far beyond any survey is a damaged record; written out it would reach the engine as a position
// the engine refuses, or as no number at all.
void checkPoles(const AbemRecords &records) {
    static const char *const kRoles[4] = {"A", "B", "M", "N"};
    for (const AbemAmpRecord &r : records)
        for (int role = 0; role < 4; ++role)
            if (!withinBound(r.pole(role)))
                throw StepError("Line " + std::to_string(r.line) + " of the ABEM file: pole " + kRoles[role] +
                                " at " + pointText(r.pole(role)) + " lies " + beyondBound());
}

} // namespace

// Rounds the x of one pole, role 0 to 3 for A, B, M, N, to its electrode number. An x outside the
// 32-bit range is thrown again with the line, the pole and the value, which the rounding itself
// does not know.
std::int32_t profileNumber(const AbemAmpRecord &record, int role) {
    static const char *const kPoleNames[4] = {"A", "B", "M", "N"};
    const double x = record.pole(role)[0];
    try {
        return roundToInt32(x);
    } catch (const RangeError &overflow) {
        throw overflowAt("Line " + std::to_string(record.line) + " of the ABEM file",
                         "the electrode number of pole " + std::string(kPoleNames[role]) + ", its x " +
                             formatGeneral(x) + ",",
                         overflow);
    }
}

StepStatus extractScheduleAmp(const AbemRecords &records, std::int32_t cable, Schedule &schedule,
                              Report &report) {
    Schedule out;
    try {
        if (records.empty())
            throw StepError("No record in the file.");
        // Comes before the collecting, so that a bad position is reported with its line and pole.
        checkPoles(records);
        collectElectrodes(
            records, [](const Point &) { return true; }, out);
        // Needs the collected positions: cable must have one entry for each of them.
        out.cable.assign(out.xyz.size(), cable);
    } catch (const std::exception &e) {
        return reportFailure(report, "funExtractScheduleAMP", e);
    }
    schedule = std::move(out);
    return StepStatus::Done;
}

StepStatus extractScheduleProfile(const AbemAmpHeader &header, const AbemRecords &records,
                                  NumberingStart start, std::int32_t cable, Schedule &schedule,
                                  Report &report) {
    Schedule out;
    try {
        std::vector<std::int32_t> numbers;
        numbers.reserve(4 * records.size());
        for (int role = 0; role < 4; ++role)
            for (const AbemAmpRecord &r : records)
                numbers.push_back(profileNumber(r, role));
        // One electrode per number, in ascending order. Gaps stay: poles at 1, 2 and 5 give three
        // electrodes, not five.
        numbers = uniqueValues(numbers);
        sortVector(numbers);
        if (numbers.empty())
            throw StepError("No record in the file.");
        const double x0 = header.base[1], y0 = header.base[2], z0 = header.base[3], s = header.spacing;
        if (!withinBound({x0, y0, z0}))
            throw StepError("Line " + std::to_string(header.baseLine) + " of the ABEM file: the base point " +
                            pointText({x0, y0, z0}) + " lies " + beyondBound());
        for (std::int32_t u : numbers) {
            // Electrode 1 sits on the base point; with a spacing of 2, electrode 5 is 8 away from
            // it. Subtracting as double keeps the lowest 32-bit number from overflowing.
            const double step = (static_cast<double>(u) - 1.0) * s;
            Point p{0, 0, 0};
            switch (start) {
            case NumberingStart::XMin:
                p = {x0 + step, y0, z0};
                break;
            case NumberingStart::XMax:
                p = {x0 - step, y0, z0};
                break;
            case NumberingStart::YMin:
                p = {x0, y0 + step, z0};
                break;
            case NumberingStart::YMax:
                p = {x0, y0 - step, z0};
                break;
            default:
                break;
            }
            // The base point has passed its own check, so the message names the spacing and the
            // electrode number.
            if (!withinBound(p))
                throw StepError("Line " + std::to_string(header.spacingLine) +
                                " of the ABEM file: the electrode spacing " + formatGeneral(s) +
                                " puts electrode " + std::to_string(u) + " " + beyondBound());
            out.cable.push_back(cable);
            out.number.push_back(u);
            out.xyz.push_back(p);
        }
    } catch (const std::exception &e) {
        return reportFailure(report, "funExtractSchedule", e);
    }
    schedule = std::move(out);
    return StepStatus::Done;
}

} // namespace conv
