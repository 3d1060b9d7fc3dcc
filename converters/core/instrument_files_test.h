// Small instrument files written by the tests from the layouts the readers take.
#pragma once

#include "converters/core/schedule.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace conv::testing {

struct Measurement {
    std::array<Point, 4> poles; // A, B, M, N
    double current = 100;       // mA
    double resistance = 1;      // ohm
    double ip = 0;              // mV/V
};

// A record with the four poles at the given points.
template <typename Record> Record withPoles(const std::array<Point, 4> &p) {
    Record r;
    for (int role = 0; role < 4; ++role)
        r.setPole(role, p[static_cast<std::size_t>(role)]);
    return r;
}

inline std::string num(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", v);
    return buffer;
}

// An AMP file of type "3" (one IP window) with the base point (0, 0, 0) and spacing 1.
inline std::string ampFile(const std::vector<Measurement> &data) {
    std::string text =
        "Filename: SURVEY.AMP\r\nInstrument: meter\r\nDate: 2024-05-01\r\nBase station: 0 0 0\r\n";
    text +=
        "Header rows: 10 " + std::to_string(data.size()) + " 0\r\nData type: 3\r\nUnit: m\r\nArray: 4\r\n";
    text += "Protocol name: GRID 1\r\nSmallest electrode spacing: 1\r\n";
    int n = 0;
    for (const Measurement &m : data) {
        text += std::to_string(++n) + " 10";
        for (const Point &p : m.poles)
            text += " " + num(p[0]) + " " + num(p[1]) + " " + num(p[2]);
        // I(mA), V(V), app. res., var(%), two kept tokens, then window 1: weight, value, third.
        text += " " + num(m.current) + " " + num(m.resistance * m.current / 1000) + " 0 0.1 0 0 1 " +
                num(m.ip) + " 0\r\n";
    }
    return text;
}

// An STG file: three header lines, then one line of 30 tokens per measurement (the IP at token 24).
inline std::string stgFile(const std::vector<Measurement> &data, const std::string &cable = "seq01") {
    std::string text = "Advanced Geosciences Inc. STG file\r\nType: resistivity\r\nUnit: meters\r\n";
    int n = 0;
    for (const Measurement &m : data) {
        text += std::to_string(++n) + ",USER,20240501,12:00:00," + num(m.resistance) + ",0.5," +
                num(m.current) + ",0," + cable;
        for (const Point &p : m.poles)
            text += "," + num(p[0]) + "," + num(p[1]) + "," + num(p[2]);
        text += ",a,b," + num(m.ip / 1000) + ",d,e,f,g,h,i\r\n";
    }
    return text;
}

} // namespace conv::testing
