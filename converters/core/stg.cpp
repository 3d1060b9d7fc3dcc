#include "converters/core/stg.h"

#include "converters/core/text.h"

#include <cmath>

namespace conv {

int readStg(const std::string &path, StgRecords &records, Report &report) {
    records.clear();
    try {
        if (countLines(path) < 3)
            throw StepError("The STG file has fewer than 3 lines.");
        LineReader in(path);
        std::string line;
        for (int l = 0; l < 3; ++l)
            in.next(line);
        ParseLine p;
        auto number = [&](int position) { return readNumber(p.text(position)); };
        while (in.next(line)) {
            p.addLine(line);
            const int n = p.number();
            if (n < 21)
                continue;
            StgRecord r;
            r.lNumber = roundToInt32(number(1));
            if (r.lNumber == 0)
                continue;
            r.sToken2 = p.text(2), r.sToken3 = p.text(3), r.sToken4 = p.text(4);
            r.dResistance = number(5);
            r.dQuality = number(6);
            r.dCurrent = number(7);
            r.dVoltage = r.dCurrent * r.dResistance;
            if (!std::isfinite(r.dVoltage))
                throw StepError("Overflow");
            r.dAppRes = number(8);
            r.sToken9 = p.text(9);
            for (int k = 0; k < 12; ++k)
                r.value(k) = number(10 + k);
            std::string *tail[6] = {&r.sToken22, &r.sToken23, &r.sToken24,
                                    &r.sToken25, &r.sToken26, &r.sToken27};
            for (int k = 0; k < 6; ++k)
                *tail[k] = p.text(22 + k);
            if (n > 27) {
                r.dIP = number(n - 6) * 1000.0;
                if (!std::isfinite(r.dIP))
                    throw StepError("Overflow");
            }
            records.push_back(std::move(r));
        }
    } catch (const std::exception &e) {
        records.clear();
        return reportFailure(report, "", e);
    }
    return 0;
}

int extractStgSchedule(const StgRecords &records, Schedule &schedule, Report &report) {
    Schedule out;
    try {
        if (records.empty())
            throw StepError("No record in the file.");
        collectElectrodes(
            records, [](const Point &p) { return p[0] <= stgRemoteX; }, out);
        if (out.xyz.empty())
            throw StepError("No electrode in the first record.");
    } catch (const std::exception &e) {
        return reportFailure(report, "funExtractSchedule", e);
    }
    schedule = std::move(out);
    return 0;
}

} // namespace conv
