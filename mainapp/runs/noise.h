// Saving the loaded data of a Survey Design project with its modelled columns, the modelled V/I optionally
// with synthetic noise: V (1 + n) + c, where n = (p / 5) g / 100 for a standard normal deviate g, so that the
// stated percentage p is five standard deviations. The noise goes into the written copy only: the project's
// modelled values stay as the engine computed them, and each save draws its noise anew.
#pragma once

#include "mainapp/project/project.h"
#include "platform/filedialog.h"
#include "platform/prompt.h"

#include <functional>
#include <random>
#include <string>

namespace runs {

// The program's one uniform generator: the same sequence after every start, so the first noisy save of a
// session can be repeated.
class NoiseSource {
public:
    // One standard normal deviate by the polar method.
    double gaussDeviate();
    // Percent / 5 times a new deviate.
    double noiseValue(double percent) { return percent / 5 * gaussDeviate(); }
    void restart() { generator_.seed(std::mt19937::default_seed); }

private:
    double uniform();
    std::mt19937 generator_;
};

// The calculated V/I with noise: element i (1..ub) becomes V + n V + c, one new deviate per element.
Array1<double> noisyValues(const Array1<double> &values, double percent, double constant, NoiseSource &noise);

struct NoiseSaveInput {
    bool includeConfiguration = false; // "Include config."
    std::string constantText = "0";    // "Constant:"
    std::string percentText = "0";     // "Random(% max):"
};

struct NoiseSaveContext {
    quarvo::Prompt &prompt;
    quarvo::FileDialog &dialog;
    NoiseSource &noise;
    std::function<void(const std::string &)> progress; // progress lines, CR LF included
    std::string appTitle;
};

enum class SaveOutcome {
    Saved,     // the file was written whole: "Schedule file <title> saved."
    Cancelled, // a dialog was cancelled or a question declined: nothing written, nothing said
    Refused,   // a message box said why nothing was written
    Failed,    // logged, and "Schedule file <title> not saved"
};

// Saves the schedule and data: asks for the modelled data's columns when they have none, then for the file,
// and writes it (the solver configuration first when asked). Every quadrupole is written, removed ones too.
// Noise asked for while the project holds no calculated V/I is refused with a box that says how to get them:
// a noisy file is never the field data written unchanged.
SaveOutcome saveModelledData(Project &project, const NoiseSaveInput &input, NoiseSaveContext &context);

// The refusal's text.
extern const char *const kNoCalculatedValues;

} // namespace runs
