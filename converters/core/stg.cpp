#include "converters/core/stg.h"

#include "converters/core/text.h"

#include <cmath>

namespace conv {

Point StgRecord::pole(int role) const {
    switch (role) {
    case 0:
        return {dAx, dAy, dAz};
    case 1:
        return {dBx, dBy, dBz};
    case 2:
        return {dMx, dMy, dMz};
    default:
        return {dNx, dNy, dNz};
    }
}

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
            double *poles[12] = {&r.dAx, &r.dAy, &r.dAz, &r.dBx, &r.dBy, &r.dBz,
                                 &r.dMx, &r.dMy, &r.dMz, &r.dNx, &r.dNy, &r.dNz};
            for (int k = 0; k < 12; ++k)
                *poles[k] = number(10 + k);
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
        report.source.clear();
        report.description = e.what();
        return 99;
    }
    return 0;
}

int extractStgSchedule(const StgRecords &records, Schedule &schedule, Report &report) {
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
        for (std::size_t q = 0; q < records.size(); ++q) {
            for (int role = 0; role < 4; ++role) {
                const Point p = records[q].pole(role);
                std::int32_t e = 0;
                if (q == 0) {
                    // The poles of the first record are not compared with one another.
                    if (p[0] <= stgRemoteX)
                        e = addElectrode(p);
                } else if (!out.xyz.empty()) {
                    e = index.find(p);
                    if (e == 0 && p[0] <= stgRemoteX)
                        e = addElectrode(p);
                }
                out.quads[q][role] = e;
            }
            if (q == 0 && out.xyz.empty())
                throw StepError("No electrode in the first record.");
        }
        out.number.resize(out.xyz.size());
        for (std::size_t j = 0; j < out.number.size(); ++j)
            out.number[j] = static_cast<std::int32_t>(j + 1);
    } catch (const std::exception &e) {
        report.source = "funExtractSchedule";
        report.description = e.what();
        return 99;
    }
    schedule = std::move(out);
    return 0;
}

} // namespace conv
