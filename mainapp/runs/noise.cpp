/*
 * Saves the project's schedule and data, with noise on the calculated V/I if asked for.
 * saveModelledData settles everything that can stop the save first: calculated values, output
 * columns, file name, formats. Only then does it draw the noise through NoiseSource and
 * noisyValues. The writer reads the project itself, so WrittenCopy puts the noisy array into the
 * project for the length of the write and takes it out again afterwards. Column settings changed
 * on the way are kept even if the save is then cancelled.
 */
#include "mainapp/runs/noise.h"

#include "mainapp/project/filetitle.h"
#include "mainapp/project/formatcheck.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"
#include "mainapp/project/writers.h"
#include "mainapp/shell/savefile.h"

#include <cmath>
#include <utility>

namespace runs {

namespace {

constexpr const char *kPrintSource = "cmdPrintScheduleandData";
constexpr int kFieldVI = 16, kFieldIP = 17, kCalcVI = 22, kCalcIP = 23;

// Ended covers both a cancelled box and a number out of range; the caller ends the save the same
// way for both.
enum class ColumnAnswer { Accepted, Ended };

// Asks for the column of one modelled quantity (items 22/16 or 23/17). A column equal to the field column
// takes its place: the field column is then no longer written.
ColumnAnswer askColumn(Project &project, int calcItem, int fieldItem, NoiseSaveContext &context) {
    const std::string field = settingValue(project, fieldItem);
    std::string prompt = settingsItem(calcItem).description;
    // Overwriting is offered only while the field data has a column of its own; -1 means it has
    // none.
    if (leadingNumber(field) != -1)
        prompt += "\r\nSelect column " + field + " to overwrite field data.";
    const std::string answer =
        context.prompt.inputText(prompt, context.appTitle + " - Configuration settings", field);
    if (answer.empty())
        return ColumnAnswer::Ended;
    // Cut toward zero before the range check: "3.9" becomes column 3, while "-0.5" becomes 0 and
    // is turned down, as is text that reads as 0. The upper limit is the largest 16-bit value,
    // which fits the toInt16 reading in saveModelledData.
    const double number = std::trunc(leadingNumber(answer));
    if (number < -1 || number == 0 || number > 32767) {
        context.prompt.message(
            "Not a valid column number: only positive (or -1 if not used) values allowed!",
            context.appTitle + " - Error",
            quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Exclamation});
        return ColumnAnswer::Ended;
    }
    const std::string text = wholeNumberText(number);
    setSettingValue(project, calcItem, text);
    // Compared as numbers, so a field column stored as " 10 " still matches the answer "10".
    // Without this both quantities would claim one column.
    if (number == leadingNumber(field))
        setSettingValue(project, fieldItem, "-1");
    return ColumnAnswer::Accepted;
}

// Puts the noisy copy in place of the modelled values while the writer runs and restores them after.
class WrittenCopy {
public:
    // The copy must be complete before it is passed in, because the held array is moved out here.
    // The array referred to has to outlive this object.
    WrittenCopy(Array1<double> &held, Array1<double> copy) : held_(held), saved_(std::move(held)) {
        held_ = std::move(copy);
    }
    // Restoring in the destructor also covers an exception thrown by the writer.
    ~WrittenCopy() { held_ = std::move(saved_); }
    // A second object would restore the same array twice, the later time from its own saved
    // values.
    WrittenCopy(const WrittenCopy &) = delete;
    WrittenCopy &operator=(const WrittenCopy &) = delete;

private:
    Array1<double> &held_;
    Array1<double> saved_;
};

} // namespace

double NoiseSource::uniform() {
    return std::generate_canonical<double, 53>(generator_);
}

double NoiseSource::gaussDeviate() {
    double x = 0, s = 2;
    // s starts at 2 to enter the loop; s = 0 is rejected because the logarithm and the division
    // below need a positive value.
    while (s >= 1 || s == 0) {
        // Two separate statements fix which draw goes to x and which to y, and with that the
        // repeatable sequence.
        const double u1 = uniform();
        const double u2 = uniform();
        x = 2 * u1 - 1;
        const double y = 2 * u2 - 1;
        s = y * y + x * x;
    }
    return x * std::sqrt(-2 * std::log(s) / s);
}

Array1<double> noisyValues(const Array1<double> &values, double percent, double constant,
                           NoiseSource &noise) {
    Array1<double> out = values;
    for (int i = 1; i <= out.ub(); ++i) {
        // For 10 per cent and a deviate of 1.5, n is 10 / 5 * 1.5 / 100 = 0.03, so a value of 2
        // with constant 0.5 becomes 2.56. At 0 per cent a deviate is still drawn, and only the
        // constant has an effect.
        const double n = noise.noiseValue(percent) / 100;
        out(i) = out(i) + n * out(i) + constant;
    }
    return out;
}

const char *const kNoCalculatedValues =
    "There are no calculated values to add noise to: the data loaded in this project hold no calculated "
    "V/I.\r\n"
    "Run the forward model, then open a new Survey Design project and load the run's output data file "
    "(FWDataOutput.data in the run folder) with \"Input Schedule\". Nothing was saved.";

SaveOutcome saveModelledData(Project &project, const NoiseSaveInput &input, NoiseSaveContext &context) {
    const double percent = leadingNumber(input.percentText);
    const double constant = leadingNumber(input.constantText);
    if ((percent != 0 || constant != 0) && !project.hasDataCalcVi) {
        context.prompt.message(
            kNoCalculatedValues, context.appTitle,
            quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Exclamation});
        return SaveOutcome::Refused;
    }
    // The column items as whole numbers first: "-1.2" names no column, as -1 does.
    const std::int16_t calcVI = toInt16(leadingNumber(settingValue(project, kCalcVI)));
    const std::int16_t calcIP = toInt16(leadingNumber(settingValue(project, kCalcIP)));
    const bool needVI = project.hasDataCalcVi && calcVI == -1;
    const bool needIP = project.hasDataCalcIp && calcIP == -1;
    if (needVI || needIP) {
        // Answering No does not cancel the save: it goes on with the columns as they are.
        const bool yes = context.prompt.askYesNo(
            "Set an appropriate column number in the data output configuration to save the modelled data.",
            "Save modelled data", quarvo::PromptIcon::Exclamation);
        if (yes) {
            // A number out of range also ends as Cancelled, after its own message. If the second
            // question ends the save, the column accepted in the first one stays set.
            if (needVI && askColumn(project, kCalcVI, kFieldVI, context) == ColumnAnswer::Ended)
                return SaveOutcome::Cancelled;
            if (needIP && askColumn(project, kCalcIP, kFieldIP, context) == ColumnAnswer::Ended)
                return SaveOutcome::Cancelled;
        }
    }

    const auto chosen = shell::chooseSaveFile(
        context.prompt, context.dialog,
        "Data file (*.data)|*.data|Schedule (*.schd)|*.schd|Text (*.txt)|*.txt|CSV File(*.csv)|*.csv|"
        "Dat File(*.dat)|*.dat|All Files (*.*)|*.*",
        "Save data file");
    if (!chosen)
        return SaveOutcome::Cancelled;
    const std::string path = *chosen;

    const std::string notSaved = "Schedule file " + fileTitle(path) + " not saved\r\n";
    ElecFormat elec;
    DataFormat data;
    TopoFormat topo;
    if (checkOutputFormats(project, elec, data, topo) != FormatCheck::Valid) {
        project.logError(kErrorNumber, kPrintSource, "Error: invalid output format");
        context.progress(notSaved);
        return SaveOutcome::Failed;
    }
    keepSkipColumn(project, data);
    // Written ahead of the schedule; saveSchedule gets the same flag. If the schedule then fails,
    // the configuration has already been written.
    if (input.includeConfiguration && saveSolverConfig(project, path) != WriteResult::Written) {
        context.progress(notSaved);
        return SaveOutcome::Failed;
    }

    const bool noisy = (percent != 0 || constant != 0) && project.hasDataCalcVi;
    // Drawn only after every question and check has passed, so a cancelled or failed attempt up to
    // here uses up no deviates.
    Array1<double> written =
        noisy ? noisyValues(project.dataCalcVi, percent, constant, context.noise) : project.dataCalcVi;
    WriteResult result = WriteResult::Written;
    {
        // The inner block ends the copy's life right after the write, so the project has its own
        // values back before the result is examined.
        WrittenCopy copy(project.dataCalcVi, std::move(written));
        result = saveSchedule(project, path, input.includeConfiguration, elec, data, topo,
                              /*removeSkipped=*/false);
    }
    if (result != WriteResult::Written) {
        context.progress(notSaved);
        return SaveOutcome::Failed;
    }
    if (noisy)
        context.progress("Noise added.\r\n");
    context.progress("Schedule file " + fileTitle(path) + " saved.\r\n");
    return SaveOutcome::Saved;
}

} // namespace runs
