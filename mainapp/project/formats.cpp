#include "mainapp/project/formats.h"

#include <algorithm>
#include <initializer_list>

void setNoColumns(Array1<std::int16_t> &list) {
    list.redim(1);
    list(1) = -1;
}

namespace {

std::int16_t maxOf(std::initializer_list<std::int16_t> values) {
    std::int16_t m = 0;
    for (auto v : values)
        m = std::max(m, v);
    return m;
}

std::int16_t maxOfList(std::int16_t m, const Array1<std::int16_t> &list) {
    for (int i = 1; i <= list.ub(); ++i)
        m = std::max(m, list(i));
    return m;
}

} // namespace

std::int16_t highestColumn(const ElecFormat &e) {
    return maxOf({e.CableCol, e.IdCol, e.XCol, e.YCol, e.ZCol, e.ElevCol, e.TypeCol});
}

std::int16_t highestColumn(const DataFormat &d) {
    const std::int16_t m = maxOf({d.IdCol, d.ACableCol, d.AElecCol, d.BCableCol, d.BElecCol, d.MCableCol,
                                  d.MElecCol, d.NCableCol, d.NElecCol, d.ResCol, d.ICol, d.SkipCol,
                                  d.StdResCol, d.CalcResCol, d.CalcIPCol, d.CalcStdResCol, d.CalcStdIPCol});
    return maxOfList(maxOfList(m, d.IPCols), d.StdIPCols);
}

std::int16_t highestColumn(const TopoFormat &t) {
    return maxOf({t.XCol, t.YCol, t.ZCol});
}
