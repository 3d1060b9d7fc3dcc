/*
 * Finds the highest column number in each kind of column record and writes the "no columns" form
 * of a list.
 */
#include "mainapp/project/formats.h"

#include <algorithm>
#include <initializer_list>

void setNoColumns(Array1<std::int16_t> &list) {
    list.redim(1);
    list(1) = -1;
}

namespace {

std::int16_t maxOf(std::initializer_list<std::int16_t> values) {
    // Starting at 0 keeps -1 and 0 from counting, so a record without columns gives 0.
    std::int16_t m = 0;
    for (auto v : values)
        m = std::max(m, v);
    return m;
}

// Continues from a maximum already found, so calls can be chained over several lists; a list
// holding just -1 leaves m unchanged.
std::int16_t maxOfList(std::int16_t m, const Array1<std::int16_t> &list) {
    for (int i = 1; i <= list.ub(); ++i)
        m = std::max(m, list(i));
    return m;
}

} // namespace

std::int16_t highestColumn(const ElecFormat &e) {
    return maxOf({e.cableCol, e.idCol, e.xCol, e.yCol, e.zCol, e.elevCol, e.typeCol});
}

std::int16_t highestColumn(const DataFormat &d) {
    const std::int16_t m = maxOf({d.idCol, d.aCableCol, d.aElecCol, d.bCableCol, d.bElecCol, d.mCableCol,
                                  d.mElecCol, d.nCableCol, d.nElecCol, d.resCol, d.iCol, d.skipCol,
                                  d.stdResCol, d.calcResCol, d.calcIpCol, d.calcStdResCol, d.calcStdIpCol});
    return maxOfList(maxOfList(m, d.ipCols), d.stdIpCols);
}

std::int16_t highestColumn(const TopoFormat &t) {
    return maxOf({t.xCol, t.yCol, t.zCol});
}
