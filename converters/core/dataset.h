// The converter data set: the electrodes, cable names, quadrupoles and measurements of every appended
// instrument file, with the look-up from (cable number, electrode number) to an electrode.
#pragma once

#include "converters/core/abem.h"
#include "converters/core/report.h"
#include "converters/core/schedule.h"
#include "converters/core/stg.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace conv {

struct Electrode {
    std::int32_t cable = 0;  // cable number: index of its name
    std::int32_t number = 0; // electrode (take-out) number within the cable
    Point xyz{};
    double terrain = 0;    // ground level above or at the electrode
    std::int16_t type = 0; // 1 borehole, 2 surface; negated on a remote cable
};

struct Quadrupole {
    std::int32_t id = 0;
    std::array<std::int32_t, 4> cable{};     // A, B, M, N
    std::array<std::int32_t, 4> electrode{}; // A, B, M, N
    double vi = 0;                           // V/I in ohm
    double k = 0;                            // geometric factor
    double rho = 0;                          // apparent resistivity: vi times k
    double v = 0;                            // mV
    double i = 0;                            // mA
    double q = 0;                            // quality value as the file gives it
    double ip = 0;                           // mV/V
    std::int16_t skip = 0;
};

// How the ABEM converter placed a file's electrodes.
enum class AbemImport { CoordinatesFile = 0, HeaderSpacing = 1, FileCoordinates = 2 };

// The value that stands for a geometric factor that cannot be computed.
constexpr double kUndefinedK = 1e9;

class ConverterDataset {
public:
    ConverterDataset() : cableNames(1) {}

    // Electrodes in their data-set order; no two share cable and electrode number.
    std::vector<Electrode> electrodes;
    // Name of cable c at index c; index 0 carries nothing.
    std::vector<std::string> cableNames;
    std::vector<Quadrupole> quads;

    // Highest cable index in use, 0 for a data set without electrodes.
    std::int32_t cableCount() const;
    // The cable number that the next ABEM file's electrodes get.
    std::int32_t nextAbemCable() const { return cableCount() + 1; }

    // Appends one ABEM file. A failed append leaves the data set as it was. Duplicated electrodes are
    // dropped with a warning shown through the sink. A record whose poles name one electrode twice is left
    // out, named by its number and line in a warning shown through the sink and added to the report's
    // warnings; the IDs of the records kept go on without a gap.
    StepStatus appendAbem(const Schedule &schedule, const AbemAmpHeader &header, const AbemRecords &records,
                          AbemImport option, bool takeOut, Report &report, MessageSink &sink);
    // Appends one STG file on a cable of its own; remote poles become electrodes of a second cable,
    // named after the first with "_REM", typed remote (remote poles at one position are one electrode). A
    // failed append changes nothing. Records whose poles name one electrode twice are left out as
    // appendAbem leaves them out. Both appends show through the sink the cableNameNote of every cable name
    // they change by more than its blanks.
    StepStatus appendStg(const Schedule &schedule, const StgRecords &records, Report &report,
                         MessageSink &sink);

    // Drops every electrode whose cable and electrode number an earlier one already has and rebuilds the
    // look-ups; returns the text of the dropped pairs ("Cable c, Electrode e" lines), empty when none.
    std::string createElecTable();
    // Terrain elevation and type of every electrode, cable by cable (surface or borehole).
    void elevationAndArrangement();
    // K of every quadrupole from the electrodes' positions and terrain elevations; a pole whose
    // electrode is absent adds no terms.
    std::vector<double> geomFactor() const;
    // K and apparent resistivity of every quadrupole.
    void recomputeFactors();

    // Index of the electrode with these numbers, -1 when there is none.
    std::int64_t find(std::int32_t cable, std::int32_t number) const;

private:
    struct PairHash {
        std::size_t operator()(std::uint64_t key) const { return std::hash<std::uint64_t>()(key); }
    };
    static std::uint64_t key(std::int32_t cable, std::int32_t number) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cable)) << 32) |
               static_cast<std::uint32_t>(number);
    }
    std::unordered_map<std::uint64_t, std::size_t, PairHash> lookup_;
    // Cable number -> its electrodes' indices in ascending electrode number.
    std::map<std::int32_t, std::vector<std::size_t>> byCable_;
};

// Cable names hold no blanks, nor any other character that a reader of the data file takes for the end of
// a field, a tag or a comment (tabs, line breaks, ",", "=", "#", "!"): each becomes "_".
std::string cableNameOf(std::string text);
// The warning that a name becomes another one by more than its blanks (which every cable name loses
// without a word), naming both; none when cableNameOf changes no other character.
std::optional<std::string> cableNameNote(const std::string &text);

} // namespace conv
