/*
 * Reads numeric settings, formats numbers back into settings text, and derives the bookkeeping of
 * a structured mesh from its node counts. Node numbers include a border of one position on both
 * sides of each axis, while element numbers run without gaps from 1; the strides, flags and
 * boundary codes here must agree on both schemes. The mesh arrays are built as return values, so a
 * caller can finish its checks before it puts them into the project. Only setMeshStrides writes
 * project data directly.
 */
#include "mainapp/mesh/meshcommon.h"

#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double itemNumber(Project &project, int k) {
    return leadingNumber(settingValue(project, k));
}

bool itemWholeNumber(Project &project, int k, double &value) {
    // Blanks are removed even between digits, so "1 000" reads as 1000. Text with a rest, such as
    // "12abc", returns false but has already put 12 into value, so callers must test the result
    // first.
    const std::string text = settingValue(project, k);
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            digits += c;
    if (digits.empty())
        return false;
    std::size_t used = 0;
    try {
        value = std::stod(digits, &used);
    } catch (const std::exception &) {
        return false;
    }
    return used == digits.size() && std::isfinite(value);
}

std::string plainText(double value) {
    // Zero has to leave here, since log10(0) below has no finite result to turn into an int.
    if (value == 0)
        return "0";
    const std::string general = numberText(value);
    if (general.find('E') == std::string::npos)
        return general;
    // Without exponent: enough decimals for 15 significant digits, trailing zeros dropped.
    const int magnitude = static_cast<int>(std::floor(std::log10(std::abs(value))));
    const int decimals = std::max(0, 14 - magnitude);
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", std::min(decimals, 330), value);
    std::string text = buffer;
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

std::string roundedText(double value) {
    // 0.0625 becomes 62.5, then 62, then 0.062.
    double rounded = std::nearbyint(value * 1000.0) / 1000.0; // the default rounding mode: halves to even
    if (rounded == 0)
        rounded = 0; // no "-0"
    return plainText(rounded);
}

void setMeshStrides(ProjectData &p, std::int32_t nx, std::int32_t ny, std::int32_t nz) {
    p.meshNx = nx;
    p.meshNy = ny;
    p.meshNz = nz;
    auto &s = p.meshStrides;
    // With nx = 4 and ny = 3 the node strides are 1, 6 and 30, and the element strides 1, 3 and 6.
    s[stride::kNodeX] = s[stride::kOrder1] = 1;
    s[stride::kNodeY] = s[stride::kOrder2] = nx + 2;
    s[stride::kNodeZ] = s[stride::kOrder3] = (nx + 2) * (ny + 2);
    s[stride::kOrderCount1] = nx;
    s[stride::kOrderCount2] = ny;
    s[stride::kOrderCount3] = nz;
    s[stride::kElemX] = s[stride::kOrderElem1] = 1;
    s[stride::kElemY] = s[stride::kOrderElem2] = nx - 1;
    s[stride::kElemZ] = s[stride::kOrderElem3] = (nx - 1) * (ny - 1);
}

Array1<bool> gridNodeFlags(std::int64_t nx, std::int64_t ny, std::int64_t nz, int size) {
    // The size must reach the last grid node, as the raw vector is indexed without a bounds check.
    // A 2 x 2 x 2 mesh sets flags from 22 to 43.
    Array1<bool> flags(size);
    std::vector<bool> &flag = flags.raw();
    for (std::int64_t k = 1; k <= nz; ++k)
        for (std::int64_t j = 1; j <= ny; ++j)
            for (std::int64_t i = 1; i <= nx; ++i)
                flag[static_cast<std::size_t>(nodeNumber(nx, ny, i, j, k))] = true;
    return flags;
}

Array1<std::int16_t> elementBoundaryCodes(std::int64_t nx, std::int64_t ny, std::int64_t nz, int size) {
    Array1<std::int16_t> codes(size);
    for (std::int64_t c = 1; c <= nz - 1; ++c)
        for (std::int64_t b = 1; b <= ny - 1; ++b)
            for (std::int64_t a = 1; a <= nx - 1; ++a)
                codes(static_cast<int>(1 + (a - 1) + (b - 1) * (nx - 1) + (c - 1) * (nx - 1) * (ny - 1))) =
                    boundaryCode(nx, ny, nz, a, b, c);
    return codes;
}

std::string modelMismatch(const ProjectData &p, bool ip) {
    const Array1<double> &model = ip ? p.elemIp : p.elemConductivity;
    // Missing arrays count as -1, and the test for at least one element keeps two missing arrays
    // from passing as a match.
    const int elements = p.meshElems.allocated() ? p.meshElems.ub2() : -1;
    const int values = model.allocated() ? model.ub() : -1;
    if (elements >= 1 && values == elements)
        return {};
    return std::string("the ") + (ip ? "IP" : "resistivity") + " model holds " +
           std::to_string(std::max(values, 0)) + " values for the " + std::to_string(std::max(elements, 0)) +
           " elements of the mesh";
}
