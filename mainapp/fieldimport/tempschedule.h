// The temporary schedule: what an instrument reader produces from one file before it joins the project.
// Electrodes carry identifiers and coordinates, quadrupoles name their four poles by identifier (0 for a
// remote pole), and every quadrupole has its measured values. The schedule keeps the values as read; the
// import workspace's grids only show them, rounded.
#pragma once

#include "mainapp/project/poles.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fieldimport {

// What an instrument reader did: Read with the schedule (or the records) filled, or Failed after an error
// it logged under its own name, holding nothing then.
enum class InstrumentRead { Read, Failed };

struct TempElectrode {
    std::int32_t id = 0; // identifier; poles refer to it
    double x = 0, y = 0, z = 0;
};

// The poles of a quadrupole in the program's pole order (kPoleA..kPoleN): electrode identifiers, 0 for a
// remote pole.
using Poles = std::array<std::int32_t, kPoleCount>;

// The measured values of one quadrupole, as the instruments give them: 32-bit floats.
struct TempDatum {
    float potential = 0; // mV
    float current = 0;   // mA
    float q = 0;         // quality (standard deviation of the stacks)
    float m = 0;         // chargeability of the first IP window
};

struct TempSchedule {
    std::vector<TempElectrode> electrodes;
    std::vector<Poles> quadrupoles;
    std::vector<TempDatum> data; // one per quadrupole, same order
    std::string file;            // full path of the instrument file

    bool empty() const { return quadrupoles.empty(); }
    void clear() { *this = TempSchedule{}; }
};

// The value taken for V/I and apparent resistivity when no current was measured.
constexpr double kNoCurrentValue = 1e9;
// The geometric factor of a quadrupole whose factor cannot be computed.
constexpr double kNoFactorValue = 1e9;

// V/I as the instrument's single precision gives it; kNoCurrentValue when I is 0 or the quotient is no finite
// number.
double resistance(const TempDatum &datum);

// The provisional geometric factor of every quadrupole, 4 x 3.1416 over the eight reciprocal
// distances. Image poles are the poles themselves for a layout wider than it is deep, and mirrored about
// z = 0 for a layout deeper than wide (boreholes). A pole is the last electrode with its identifier; a pole
// that names none is remote: far away at (1e8, 1e8, 1e8) for A and B, (-1e8, -1e8, -1e8) for M and N.
// A factor that cannot be formed (two poles on one place, a zero sum) is kNoFactorValue.
std::vector<double> provisionalFactors(const TempSchedule &schedule);

// Which poles of the schedule are remote.
struct RemotePoles {
    bool a = false, b = false, mn = false;
    bool any() const { return a || b || mn; }
};
RemotePoles remotePoles(const TempSchedule &schedule);

// The places proposed for remote poles: outside the layout's bounding box, one spread beyond its lower
// corner (first) and its upper corner (second), at z = 0, whatever the order of the electrodes. A layout
// without spread uses 100 m.
struct RemoteProposal {
    std::array<double, 3> first{}, second{};
};
RemoteProposal remoteProposal(const TempSchedule &schedule);

} // namespace fieldimport
