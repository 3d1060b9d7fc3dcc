/*
 * Builds the two forms of the Electre text and writes either one to a file. Both forms share the
 * headers and row helpers, and differ in which rows they take, how they number them and how they
 * print coordinates. The writer receives the form as a function, so that building the text, and
 * running out of memory there, comes before the file is touched.
 */
#include "engine/sequence/electre.h"

#include <cstdint>
#include <new>

#include "engine/core/messages.h"

namespace {

const char *const kElectrodeHeader = " #\t X\t Y\t Z\r\n";
const char *const kQuadrupoleHeader = " #\t A \t B \t M \t N \r\n";

void appendElectrodeRow(WString &text, std::uint64_t number, const WString &x, const WString &y,
                        const WString &z) {
    text += WString(" ") + formatUnsigned(number) + " \t" + x + "\t" + y + "\t" + z + "\r\n";
}

void appendQuadrupoleRow(WString &text, std::uint64_t number, const std::uint64_t (&fields)[4]) {
    text += WString(" ") + formatUnsigned(number);
    for (std::uint64_t f : fields)
        text += WString(" \t ") + formatUnsigned(f);
    text += WString(" \r\n");
}

// Fixed notation loses small values: 1e-7 becomes 0.0.
WString oneDecimal(double v) {
    return formatDouble(v, ".1", "f");
}

} // namespace

WString electreExportText(const ElectrodeSet &electrodes, const Dataset &dataset) {
    WString text(kElectrodeHeader);
    // Maps an electrode's index to its printed number, -1 for a remote one. Numbers start at 1,
    // which leaves 0 free to stand for a pole without a row.
    IndexVector rowOf;
    if (!rowOf.allocate(static_cast<std::size_t>(electrodes.count)))
        throw std::bad_alloc();
    std::uint64_t n = 1;
    for (std::size_t i = 0; i < electrodes.count; ++i) {
        // An electrode past the end of isRemote counts as ordinary.
        if (i < electrodes.isRemote.count() && electrodes.isRemote[i] != 0) {
            rowOf[i] = -1;
            continue;
        }
        rowOf[i] = static_cast<std::int64_t>(n);
        appendElectrodeRow(text, n++, numberToText(electrodes.x[i]), numberToText(electrodes.y[i]),
                           numberToText(electrodes.z[i]));
    }
    text += WString(kQuadrupoleHeader);
    std::uint64_t q = 1;
    for (std::size_t k = 0; k < dataset.count; ++k) {
        if (dataset.skip[k] != 0)
            continue;
        std::uint64_t fields[4];
        for (std::size_t r = 0; r < 4; ++r) {
            // The sign is tested before the cast to unsigned, as a pole may be -1. With electrode
            // 2 of four remote, rowOf is 1, 2, -1, 3 and the poles 3, 2, 1, 0 print as 3, 0, 2, 1.
            std::int64_t e = dataset.quadrupoles(r, k);
            bool listed = e >= 0 && static_cast<std::uint64_t>(e) < rowOf.count() &&
                          rowOf[static_cast<std::size_t>(e)] > 0;
            fields[r] = listed ? static_cast<std::uint64_t>(rowOf[static_cast<std::size_t>(e)]) : 0;
        }
        appendQuadrupoleRow(text, q++, fields);
    }
    return text;
}

WString electreSequenceText(const ElectrodeSet &electrodes, const Dataset &dataset) {
    WString text(kElectrodeHeader);
    for (std::size_t i = 0; i < electrodes.count; ++i)
        appendElectrodeRow(text, i + 1, oneDecimal(electrodes.x[i]), oneDecimal(electrodes.y[i]),
                           oneDecimal(electrodes.z[i]));
    text += WString(kQuadrupoleHeader);
    for (std::size_t k = 0; k < dataset.count; ++k) {
        // Every electrode has a row in this form, so index + 1 is its number and no map is needed.
        std::uint64_t fields[4];
        for (std::size_t r = 0; r < 4; ++r)
            fields[r] = static_cast<std::uint64_t>(dataset.quadrupoles(r, k) + 1); // -1 becomes 0
        appendQuadrupoleRow(text, k + 1, fields);
    }
    return text;
}

bool writeElectreText(const FilePath &path, WString (*text)(const ElectrodeSet &, const Dataset &),
                      const ElectrodeSet &electrodes, const Dataset &dataset) {
    WString written;
    try {
        written = text(electrodes, dataset);
    } catch (const std::bad_alloc &) {
        logError(msg::kMemory);
        return false;
    }
    if (!writeTextFile(written, path)) {
        logError(WString(msg::kCannotSave) + path.text());
        return false;
    }
    return true;
}

bool exportQuadrupolesElectre(JobContext &, const FilePath &path, const WString &,
                              const ElectrodeSet &electrodes, const Dataset &dataset) {
    return writeElectreText(path, electreExportText, electrodes, dataset);
}
