/*
 * Turns a temporary schedule into grid texts and importing options; the schedule itself is only
 * read. Header texts and data rows are written separately: filling starts at row 1 and leaves row
 * 0 alone. V/I and K come from the schedule's own functions, while Rho is formed here from the
 * unrounded values. The options combine the remote poles the schedule uses with the cables the
 * project already has.
 */
#include "mainapp/fieldimport/tempview.h"

#include "mainapp/project/numbers.h"
#include "mainapp/qc/numbertext.h"

#include <cmath>

namespace fieldimport {

using qc::fixedText;

// Keeps at least one row below the fixed header before a schedule is shown, and does not cut off
// rows already there.
void setTempGridHeaders(quarvo::Grid &e, quarvo::Grid &q) {
    e.resize(std::max(e.rows(), 2), 4);
    e.setFixedRows(1);
    e.setFixedCols(1);
    const char *electrodeHeaders[] = {" ID ", " x(m) ", " y(m) ", " z(m) "};
    for (int c = 0; c < 4; ++c)
        e.setText(0, c, electrodeHeaders[c]);
    q.resize(std::max(q.rows(), 2), tempcol::kCount);
    q.setFixedRows(1);
    q.setFixedCols(1);
    const char *dataHeaders[] = {" ID ",    " A ",        " B ", " M ",   " N ", " V (mV)",
                                 " I (mA)", " V/I (Ohm)", " K ", " Rho ", " q ", " m "};
    for (int c = 0; c < tempcol::kCount; ++c)
        q.setText(0, c, dataHeaders[c]);
    for (int c : {tempcol::kId, tempcol::kA, tempcol::kB, tempcol::kM, tempcol::kN, tempcol::kQuality,
                  tempcol::kChargeability})
        q.setColWidth(c, 700);
}

// Needs an entry in s.data for every quadrupole, as both are read at the same index. An empty
// schedule leaves just the header rows.
void fillTempGrids(const TempSchedule &s, quarvo::Grid &e, quarvo::Grid &q) {
    const int nE = static_cast<int>(s.electrodes.size()), nQ = static_cast<int>(s.quadrupoles.size());
    e.resize(nE + 1, 4);
    for (int i = 1; i <= nE; ++i) {
        const TempElectrode &el = s.electrodes[static_cast<std::size_t>(i - 1)];
        e.setText(i, 0, std::to_string(el.id));
        e.setText(i, 1, fixedText(el.x, 3));
        e.setText(i, 2, fixedText(el.y, 3));
        e.setText(i, 3, fixedText(el.z, 3));
    }
    const std::vector<double> k = provisionalFactors(s);
    q.resize(nQ + 1, tempcol::kCount);
    for (int j = 1; j <= nQ; ++j) {
        const std::size_t at = static_cast<std::size_t>(j - 1);
        const Poles &poles = s.quadrupoles[at];
        const TempDatum &d = s.data[at];
        q.setText(j, tempcol::kId, std::to_string(j));
        // Relies on the columns A, B, M and N being adjacent and in the order of Poles.
        for (int p = 0; p < 4; ++p)
            q.setText(j, tempcol::kA + p, std::to_string(poles[static_cast<std::size_t>(p)]));
        q.setText(j, tempcol::kPotential, fixedText(d.potential, 3));
        q.setText(j, tempcol::kCurrent, fixedText(d.current, 3));
        const bool noCurrent = resistance(d) == kNoCurrentValue;
        q.setText(j, tempcol::kResistance, noCurrent ? "1000000000" : fixedText(resistance(d), 6));
        q.setText(j, tempcol::kFactor, fixedText(k[at], 1));
        // V = 10, I = 2 and K = 6.2832 give 31.416, shown as 31.4. A zero current makes this
        // quotient infinite or NaN, which the test below replaces.
        const double rho = static_cast<double>(d.potential) * k[at] / static_cast<double>(d.current);
        q.setText(j, tempcol::kResistivity,
                  noCurrent || !std::isfinite(rho) ? "1000000000" : fixedText(rho, 1));
        q.setText(j, tempcol::kQuality, fixedText(d.q, 2));
        q.setText(j, tempcol::kChargeability, fixedText(d.m, 2));
    }
}

void setImportingOptions(const TempSchedule &s, const ProjectData &project, ImportingOptions &o) {
    const RemotePoles remote = remotePoles(s);
    const RemoteProposal places = remoteProposal(s);
    auto show = [](RemoteBox &box, const std::string &caption, const std::array<double, 3> &at) {
        box.visible = true;
        box.caption = caption;
        box.xyz = {numberText(at[0]), numberText(at[1]), "0"};
    };
    // Clears what an earlier schedule left; the second box is only hidden and keeps its old texts.
    o.current = RemoteBox{false, kCurrentPoleCaption, {}};
    o.second.visible = false;
    // The second box serves M and N before B, so when both are remote without A, B takes the first
    // box.
    if (remote.a || (remote.b && remote.mn))
        show(o.current, kCurrentPoleCaption, places.first);
    if (remote.mn)
        show(o.second, kPotentialPoleCaption, places.second);
    else if (remote.b)
        show(o.second, kCurrentPole2Caption, places.second);

    o.cables.clear();
    o.cableIndex = -1;
    o.append = false;
    if (project.nQuad != 0) {
        // Cable names count from 1, so pushing them in order keeps cable number = position + 1.
        // With three cables the proposed name is "4".
        for (int c = 1; c <= project.cableNames.ub(); ++c)
            o.cables.push_back(project.cableNames(c));
        o.cableName = std::to_string(std::max(project.cableNames.ub(), 0) + 1);
        o.useCableEnabled = true;
    } else {
        o.cableName = std::to_string(1); // (a literal here trips a false -Wrestrict of g++ 12)
        o.useCableEnabled = false;
        o.newCable = true;
    }
}

} // namespace fieldimport
