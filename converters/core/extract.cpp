#include "converters/core/extract.h"

#include "converters/core/sorting.h"
#include "converters/core/text.h"

namespace conv {

int extractScheduleAmp(const AbemRecords &records, std::int32_t cable, Schedule &schedule, Report &report) {
    Schedule out;
    try {
        if (records.empty())
            throw StepError("No record in the file.");
        collectElectrodes(
            records, [](const Point &) { return true; }, out);
        out.cable.assign(out.xyz.size(), cable);
    } catch (const std::exception &e) {
        return reportFailure(report, "funExtractScheduleAMP", e);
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
                numbers.push_back(roundToInt32(r.pole(role)[0]));
        numbers = uniqueValues(numbers);
        sortVector(numbers);
        if (numbers.empty())
            throw StepError("No record in the file.");
        const double x0 = header.base[1], y0 = header.base[2], z0 = header.base[3], s = header.spacing;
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
        return reportFailure(report, "funExtractSchedule", e);
    }
    schedule = std::move(out);
    return 0;
}

} // namespace conv
