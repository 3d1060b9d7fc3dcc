#include "converters/core/extract.h"

#include "converters/core/sorting.h"
#include "converters/core/text.h"

namespace conv {

namespace {

Point pole(const AbemAmpRecord &r, int role) {
    switch (role) {
    case 0:
        return {r.dAx, r.dAy, r.dAz};
    case 1:
        return {r.dBx, r.dBy, r.dBz};
    case 2:
        return {r.dMx, r.dMy, r.dMz};
    default:
        return {r.dNx, r.dNy, r.dNz};
    }
}

} // namespace

int extractScheduleAmp(const AbemRecords &records, std::int32_t cable, Schedule &schedule, Report &report) {
    Schedule out;
    try {
        if (records.empty())
            throw StepError("No record in the file.");
        PointIndex index;
        out.quads.assign(records.size(), {0, 0, 0, 0});
        auto addElectrode = [&](const Point &p) {
            out.xyz.push_back(p);
            auto n = static_cast<std::int32_t>(out.xyz.size());
            index.add(p, n);
            return n;
        };
        for (std::size_t q = 0; q < records.size(); ++q)
            for (int role = 0; role < 4; ++role) {
                const Point p = pole(records[q], role);
                std::int32_t e = q == 0 ? 0 : index.find(p);
                out.quads[q][role] = e != 0 ? e : addElectrode(p);
            }
        out.cable.assign(out.xyz.size(), cable);
        out.number.resize(out.xyz.size());
        for (std::size_t j = 0; j < out.number.size(); ++j)
            out.number[j] = static_cast<std::int32_t>(j + 1);
    } catch (const std::exception &e) {
        report.source = "funExtractScheduleAMP";
        report.description = e.what();
        return 99;
    }
    schedule = std::move(out);
    return 0;
}

int extractScheduleProfile(const AbemAmpHeader &header, const AbemRecords &records, int ix,
                           std::int32_t cable, Schedule &schedule, Report &report) {
    Schedule out;
    try {
        std::vector<std::int32_t> numbers;
        numbers.reserve(4 * records.size());
        for (int role = 0; role < 4; ++role)
            for (const AbemAmpRecord &r : records)
                numbers.push_back(roundToInt32(pole(r, role)[0]));
        numbers = uniqueValues(numbers);
        sortVector(numbers);
        if (numbers.empty())
            throw StepError("No record in the file.");
        const double x0 = header.dBase[1], y0 = header.dBase[2], z0 = header.dBase[3], s = header.dSpacing;
        for (std::int32_t u : numbers) {
            const double step = (static_cast<double>(u) - 1.0) * s;
            Point p{0, 0, 0};
            switch (ix) {
            case 1:
                p = {x0 + step, y0, z0};
                break;
            case -1:
                p = {x0 - step, y0, z0};
                break;
            case 2:
                p = {x0, y0 + step, z0};
                break;
            case -2:
                p = {x0, y0 - step, z0};
                break;
            default:
                break;
            }
            out.cable.push_back(cable);
            out.number.push_back(u);
            out.xyz.push_back(p);
        }
    } catch (const std::exception &e) {
        report.source = "funExtractSchedule";
        report.description = e.what();
        return 99;
    }
    schedule = std::move(out);
    return 0;
}

} // namespace conv
