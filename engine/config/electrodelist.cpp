#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <unordered_map>

#include "engine/config/blocks.h"
#include "engine/config/reader.h"
#include "engine/core/files.h"
#include "engine/core/messages.h"
#include "engine/core/numeric.h"
#include "engine/core/survey.h"

namespace {

// Cable and electrode numbers of an electrode list count from 1 and stay below this: larger values
// cannot be meant as numbers of a real layout and would not survive the conversion to integers.
constexpr double kLargestListNumber = 1e15;

// The fields of an electrode line: cable number, electrode number, x, y, z.
constexpr std::size_t kListFields = 5;

void skipLine(std::size_t lineNumber, const WString &reason) {
    logMessage(WString("Warning: Skipped electrode at line ") + formatUnsigned(lineNumber) + WString(": ") +
               reason);
}

bool isBlankLine(const WString &line) {
    WString trimmed = line;
    trimmed.trim(blankSet());
    return trimmed.isEmpty();
}

} // namespace

bool loadElectrodeList(JobContext &job, const FilePath &path, ElectrodeSet &set) {
    if (job.isCancelled())
        return false;
    job.setTotalSteps(0); // also the current step and the clock

    WStringList lines;
    if (!readTextLines(lines, path)) {
        return failJob(job, WString(msg::kCannotLoad) + path.text());
    }
    job.setTotalSteps(lines.count());

    DoubleVector x, y, z, cableNumber;
    IndexVector electrodeNumber, rowLines;
    for (std::size_t i = 0; i < lines.count(); ++i) {
        if (job.isCancelled())
            return false;
        job.setCurrentStep(i);
        const WString &line = lines[i];
        if (isBlankLine(line) || line.startsWith(u'#'))
            continue;
        DoubleVector numbers;
        const NumberListRead read = readNumberText(line, numbers);
        if (read == NumberListRead::OutOfMemory) {
            return failJob(job, msg::kMemory);
        }
        if (read != NumberListRead::Read) {
            skipLine(i + 1, WString("a word of the line is no number"));
            continue;
        }
        if (numbers.count() != kListFields) {
            skipLine(i + 1, WString("the line holds ") + formatUnsigned(numbers.count()) +
                                WString(" numbers, not the 5 of cable, electrode, x, y and z"));
            continue;
        }
        if (!(numbers[0] >= 1.0) || !(numbers[1] >= 1.0)) {
            skipLine(i + 1, WString("cable and electrode numbers start at 1"));
            continue;
        }
        if (numbers[0] >= kLargestListNumber || numbers[1] >= kLargestListNumber) {
            skipLine(i + 1, WString("a cable or electrode number is too large (at most 999999999999999)"));
            continue;
        }
        // A fraction names no cable or electrode: cut, 2.5 would be a second electrode 2.
        if (numbers[0] != std::trunc(numbers[0]) || numbers[1] != std::trunc(numbers[1])) {
            skipLine(i + 1, WString("cable and electrode numbers are whole numbers"));
            continue;
        }
        // A coordinate too large for a double reads as an infinity.
        if (!std::isfinite(numbers[2]) || !std::isfinite(numbers[3]) || !std::isfinite(numbers[4])) {
            skipLine(i + 1, WString("a coordinate is not a finite number"));
            continue;
        }
        if (!withinPositionBound(numbers[2]) || !withinPositionBound(numbers[3]) ||
            !withinPositionBound(numbers[4])) {
            skipLine(i + 1, WString("a coordinate lies beyond 10000000 m"));
            continue;
        }
        if (!cableNumber.append(numbers[0]) ||
            !electrodeNumber.append(static_cast<std::int64_t>(numbers[1] - 1.0)) || !x.append(numbers[2]) ||
            !y.append(numbers[3]) || !z.append(numbers[4]) ||
            !rowLines.append(static_cast<std::int64_t>(i + 1))) {
            return failJob(job, msg::kMemory);
        }
    }

    const std::size_t n = x.count();
    if (n != 0) {
        // Each cable number names the cable "<number>": an existing cable of that name, or a new
        // one appended in order of first appearance. Every cable index so names a cable of the set.
        IndexVector cableIndex;
        ByteVector yes, no;
        if (!cableIndex.allocate(n) || !yes.allocate(n) || !no.allocate(n)) {
            return failJob(job, msg::kMemory);
        }
        yes.fill(1);
        try {
            // Names made of digits compare equal only when identical.
            std::unordered_map<std::u16string, std::int64_t> cableOfName;
            for (std::size_t c = 0; c < set.cableNames.count(); ++c)
                cableOfName.try_emplace(set.cableNames[c].units(), static_cast<std::int64_t>(c));
            std::unordered_map<double, std::int64_t> cableOfNumber;
            for (std::size_t e = 0; e < n; ++e) {
                auto [it, added] = cableOfNumber.try_emplace(cableNumber[e], -1);
                if (added) {
                    WString name = formatInteger(static_cast<std::uint64_t>(cableNumber[e]), "1", "I64u");
                    auto [named, isNew] = cableOfName.try_emplace(
                        name.units(), static_cast<std::int64_t>(set.cableNames.count()));
                    if (isNew && !set.cableNames.append(name))
                        throw std::bad_alloc();
                    it->second = named->second;
                }
                cableIndex[e] = it->second;
            }
        } catch (const std::bad_alloc &) {
            return failJob(job, msg::kMemory);
        }
        if (!warnRepeatedElectrodes(cableIndex, electrodeNumber, set.cableNames, rowLines, &set)) {
            return failJob(job);
        }
        if (!set.appendElectrodes(x, y, z, z, yes, yes, no, no, cableIndex, electrodeNumber, no, no)) {
            return failJob(job, msg::kMemory);
        }
    }
    return job.markComplete();
}
