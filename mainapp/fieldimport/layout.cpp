/*
 * Computes the place of each import workspace panel from the window size. importLayout starts from
 * a copy of the design places and overwrites fields in dependency order: the temporary-schedule
 * frame and its tables, then the view with its tables, scroll bar and lower panels, then the
 * picture, lists and tools. Later boxes read fields set just before, so the order of the
 * assignments matters. Fields that are not assigned keep their design values, and some of these,
 * such as panel heights, feed the calculations.
 */
#include "mainapp/fieldimport/layout.h"

#include <cmath>

namespace fieldimport {

// Each box is given as left, top, width, height. "CoordPicBounds" is not among them; importLayout
// adds it at the end.
std::map<std::string, Box> designPlaces() {
    return {
        {"frmTemp", {840, 210, 11970, 3120}},         {"optTempElect", {135, 270, 1410, 330}},
        {"OptTempQuad", {1620, 270, 1410, 330}},      {"flxgrdTempQ", {240, 720, 5025, 2115}},
        {"flxgrdTempE", {6120, 960, 5175, 2055}},     {"frmImportingOpt", {795, 3360, 10005, 2025}},
        {"frmDo", {12360, 6675, 1410, 1170}},         {"frmView", {735, 1155, 11595, 11100}},
        {"OptQuad", {165, 255, 1410, 330}},           {"optElect", {1620, 270, 1410, 330}},
        {"opt3dview", {3060, 270, 1410, 330}},        {"flxgrdQuad", {2160, 720, 2070, 2235}},
        {"VScrQuad", {10380, 705, 300, 2205}},        {"cmbIP", {9660, 315, 1065, 315}},
        {"lblIPWind", {7140, 420, 2430, 225}},        {"flxgrdElec", {135, 675, 2040, 2235}},
        {"CoordPic", {4365, 705, 3210, 2175}},        {"QList", {7650, 705, 2595, 2010}},
        {"frmSel", {75, 6435, 4305, 1380}},           {"frmOpt", {4455, 6435, 5565, 1395}},
        {"frmSensitivity", {3480, 8400, 3375, 2535}}, {"frmImport", {120, 3360, 2370, 3060}},
        {"frmRenumber", {120, 7920, 2370, 3060}},     {"frmCoordinates", {3000, 3360, 4305, 3060}},
        {"frmModify", {7800, 3360, 2100, 3075}},
    };
}

std::map<std::string, Box> importLayout(const LayoutInput &in) {
    auto b = designPlaces();
    const double width = std::max(in.width, 0.0), height = std::max(in.height, 0.0);
    // References into a std::map stay valid when entries are added later. A name missing from the
    // design places would silently create an all-zero box here.
    Box &temp = b["frmTemp"], &tempE = b["flxgrdTempE"], &tempQ = b["flxgrdTempQ"], &opt = b["optTempElect"];
    temp = {0.01 * width, 0.01 * height, 0.98 * width, 0.6 * height};
    // The absolute value keeps sizes from going negative: at window width 0 this gives |0 - 270| =
    // 270, not 0.
    tempE.width = std::abs(temp.width - 2 * opt.left);
    tempE.left = opt.left;
    tempE.top = 1.5 * opt.top + opt.height;
    tempE.height = std::abs(temp.height - tempE.top - 0.5 * opt.top);
    // Copies the whole box, so all four fields of tempE must be set first.
    tempQ = tempE;
    Box &options = b["frmImportingOpt"];
    options.left = temp.left;
    options.width = temp.width;
    options.top = temp.top + 1.01 * temp.height;

    Box &view = b["frmView"], &elec = b["flxgrdElec"], &quad = b["flxgrdQuad"], &optQuad = b["OptQuad"],
        &optElect = b["optElect"], &scroll = b["VScrQuad"], &ip = b["cmbIP"], &ipLabel = b["lblIPWind"],
        &import = b["frmImport"];
    view = {0.01 * width, 0.01 * height, 0.98 * width, 0.98 * height};
    elec.width = std::abs(view.width - 2 * optQuad.left);
    elec.left = optQuad.left;
    elec.top = 1.5 * optElect.top + optQuad.height;
    // The 1.2 leaves room for the lower panels plus a tenth of their height above and below. For a
    // window 11000 high: 10780 - 735 - 135 - 3672 = 6238.
    elec.height = std::abs(view.height - elec.top - 0.5 * optElect.top - 1.2 * import.height);
    quad.width = std::abs(elec.width - scroll.width);
    quad.left = elec.left;
    quad.height = elec.height;
    quad.top = elec.top;
    ip.top = optQuad.top;
    ip.width = 1200;
    // Aligns the right edge with that of the scroll bar: 165 + 14070 + 300 - 1200 = 13335 for a
    // window 15000 wide.
    ip.left = std::abs(quad.left + quad.width + scroll.width - ip.width);
    ipLabel.top = ip.top + 70;
    ipLabel.left = std::abs(ip.left - 1.05 * ipLabel.width);
    scroll.top = quad.top;
    scroll.height = quad.height;
    scroll.left = quad.left + quad.width;
    import.top = elec.top + elec.height + 0.1 * import.height;
    b["frmRenumber"].left = import.left;
    b["frmRenumber"].top = import.top;
    b["frmCoordinates"].top = import.top;
    b["frmModify"].top = import.top;

    Box &pic = b["CoordPic"], &list = b["QList"], &sel = b["frmSel"], &optView = b["frmOpt"];
    pic.left = elec.left;
    pic.top = elec.top;
    pic.width = elec.width;
    pic.height = std::abs(view.height - elec.top - 0.5 * optElect.top - 1.02 * sel.height);
    list.left = pic.left;
    list.top = pic.top;
    // With the sensitivity panel shown the list ends at 60% of the picture height; the panel below
    // is given 30% of it.
    list.height = in.sensitivityShown ? 0.6 * pic.height : pic.height;
    list.width = 0.4 * pic.width;
    sel.left = pic.left;
    sel.top = pic.top + pic.height + 0.01 * sel.height;
    optView.top = sel.top;
    optView.left = sel.left + 1.01 * sel.width;
    Box &tools = b["frmDo"];
    tools.width = view.width;
    tools.top = view.top + 1.01 * view.height;
    tools.height = 0.95 * std::abs(height - tools.top);
    tools.left = view.left;
    Box &sens = b["frmSensitivity"];
    sens.width = list.width;
    sens.left = list.left;
    sens.height = 0.3 * pic.height;
    sens.top = 0.7 * pic.height;
    // Has to come after the list, selection and sensitivity boxes, which are derived from the
    // picture's full width and left edge, and before the bounds, which need the narrowed width:
    // 14370 - 5748 = 8622 twips gives 575 pixels.
    if (in.quadListShown) {
        pic.width = std::abs(pic.width - list.width);
        pic.left = list.left + list.width;
    }
    // The picture's own pixel scale: its drawing area from (0, 0).
    b["CoordPicBounds"] = {0, 0, std::round(pic.width / 15), std::round(pic.height / 15)};
    return b;
}

} // namespace fieldimport
