#include "mainapp/project/editor.h"

#include "mainapp/project/enginerules.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"
#include "mainapp/project/vectors.h"

#include <array>
#include <cmath>
#include <map>
#include <regex>
#include <span>
#include <stdexcept>

namespace {

// A refused value: its box has been shown.
struct Refused {};
// An unexpected failure: the editor ends with 1272.
class Unexpected : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

double round3(double v) {
    return std::nearbyint(v * 1000.0) / 1000.0;
}

bool oneOf(int k, std::initializer_list<int> items) {
    for (int i : items)
        if (i == k)
            return true;
    return false;
}

// The items whose answer is one number, checked by a rule and written in one form: the editor's numeric
// items as data. The settings' own rules are those the configuration reader and the engine apply to the
// same keys, so that the editor never stores what a saved project could not load again.
enum class NumberTest {
    Column,  // the whole part of the number by the rule of the column's key: from 1 (-1 for none where the
             // column may be absent)
    Setting, // the setting's shared rule (settingValueAccepted)
};
enum class Written { AsTyped, Number, WholePart };

struct NumericItem {
    std::initializer_list<int> items;
    NumberTest test;
    const char *refusal;
    Written written;
};

constexpr const char *kOnlyPositiveValues = "Only positive values allowed!";
// The refusal of a count or a list of counts that is no whole number: the engine cuts none.
constexpr const char *kOnlyWholeValues = keyrules::refusalWords(keyrules::Refusal::WholeOnly).editor;
// The refusal of a value beyond the double range, "inf" or "nan" in an item that has no message of its own,
// and of a word that the engine reads as no number or as another one.
constexpr const char *kNotANumber = keyrules::refusalWords(keyrules::Refusal::NoNumericValue).editor;
constexpr const char *kColumnOrNoneRefusal =
    "Not a valid column number: only positive (or -1 if not used) values allowed!";

constexpr NumericItem kNumericItems[] = {
    {{3, 8, 9, 11, 16, 20, 22, 23, 24, 25},
     NumberTest::Column,
     "Not a valid column number: only positive (or -1 if not used) values allowed!",
     Written::WholePart},
    {{4, 5, 6, 7},
     NumberTest::Column,
     "Not a valid column number: only positive values allowed!",
     Written::WholePart},
    {{29, 30, 31}, NumberTest::Column, "Not a valid column number!", Written::WholePart},
    {{34, 35, 36, 56, 60, 102}, NumberTest::Setting, kOnlyPositiveValues, Written::Number},
    {{66},
     NumberTest::Setting,
     keyrules::refusalWords(keyrules::Refusal::RelaxationRange).editor,
     Written::AsTyped},
    {{68, 75, 76, 77, 78, 96, 97}, NumberTest::Setting, kOnlyPositiveValues, Written::WholePart},
    {{67, 79, 80, 83, 84, 85, 86, 87, 88, 89, 91, 92, 93, 94},
     NumberTest::Setting,
     kOnlyPositiveValues,
     Written::AsTyped},
    {{81, 82}, NumberTest::Setting, "Only positive <1 values allowed!", Written::AsTyped},
};

const NumericItem *numericItem(int k) {
    for (const NumericItem &row : kNumericItems)
        for (int i : row.items)
            if (i == k)
                return &row;
    return nullptr;
}

class Editor {
public:
    Editor(Project &p, quarvo::Prompt &prompt, int k) : p_(p), g_(p.grid()), prompt_(prompt), k_(k) {}

    EditResult run(const std::string &description) {
        g_.setCol(1);
        row_ = g_.row();
        const std::string current = g_.text();
        current_ = current;
        // The items a double click changes without an input box: switches, choices and the cable flag.
        static const std::initializer_list<int> kNoBox = {item::kCableSpecified,
                                                          item::kAppRes,
                                                          item::kMeshType,
                                                          item::kFlatGrid,
                                                          item::kElecInTopography,
                                                          item::kUpdateZSurface,
                                                          item::kFlatBottom,
                                                          item::kAdaptGrid,
                                                          item::kResModelType,
                                                          item::kIpModelType,
                                                          item::kAnomaliesOnFlatGrid,
                                                          item::kSkipTxWithoutRx,
                                                          item::kModelIp,
                                                          item::kConstrainToStarting,
                                                          item::kConstrainToRef,
                                                          item::kRobustInversion,
                                                          item::kSaveIterations,
                                                          item::kSaveFullMesh};
        std::string answer;
        if (!oneOf(k_, kNoBox)) {
            answer = prompt_.inputText(description, settingsTitle(), current);
            if (answer.empty())
                return EditResult::Ended;
        }
        std::string value = handle(current, answer);
        if (!value.empty() && !answer.empty())
            refuseWhatTheEngineReadsOtherwise(value, answer);
        if (!value.empty())
            write(value);
        g_.setCurrent(row_, 1);
        return EditResult::Ended;
    }

private:
    static std::string settingsTitle() { return std::string(kAppTitle) + " - Configuration settings"; }

    [[noreturn]] void refuse(const std::string &message) {
        prompt_.message(message, std::string(kAppTitle) + " - Error", quarvo::PromptIcon::Exclamation);
        throw Refused{};
    }
    bool ask(const std::string &question) {
        return prompt_.message(question, kAppTitle,
                               {quarvo::PromptButtons::YesNo, quarvo::PromptIcon::Information}) ==
               quarvo::PromptAnswer::Yes;
    }
    void write(const std::string &text) {
        g_.setCurrent(row_, 1);
        g_.setText(text);
    }
    static double strict(const std::string &text) {
        double v = 0;
        if (!strictNumber(text, v))
            throw Unexpected("Type mismatch: " + text);
        return v;
    }
    // The value text of another item; the edited row is current again afterwards.
    std::string itemValue(int k) {
        const std::string text = settingValue(p_, k);
        g_.setCurrent(row_, 1);
        return text;
    }
    // Token t of the editor's tokenizer; an index beyond the tokens reads the last one.
    std::string token(int t) {
        tok_.setIndex(t);
        return tok_.text();
    }
    double tokenNumber(int t) { return leadingNumber(token(t)); }

    // The item's own refusal of a value that the engine refuses by its rule.
    const char *ownRefusal() const {
        if (const NumericItem *row = numericItem(k_))
            return row->refusal;
        if (k_ >= item::kIpCols && k_ <= item::kStdIpCols)
            return kColumnOrNoneRefusal;
        if (k_ == item::kBoundaryConds)
            return "Only 0, 1 and 2 values allowed!";
        return kOnlyPositiveValues;
    }
    void refuseByVerdict(const EngineVerdict &verdict) {
        if (!verdict.refusal)
            return;
        const char *words = keyrules::refusalWords(*verdict.refusal).editor;
        refuse(words ? words : ownRefusal());
    }
    // The text about to be written goes into the engine's input under the item's key. Every word of the
    // answer must be a number that the engine reads as the main program does, a scalar's answer one word, and
    // the text written must be one that the engine takes by the key's rule.
    void refuseWhatTheEngineReadsOtherwise(const std::string &text, const std::string &answer) {
        const SettingsItem &it = settingsItem(k_);
        if (!*it.key)
            return;
        const std::string_view key = std::string_view(it.key).substr(1);
        const auto rule = keyrules::valueRuleOfKey(lowerText(key));
        if (!rule && !*it.secondKey)
            return;
        tok_.addLine(answer);
        for (int t = 1; t <= tok_.tokenCount(); ++t)
            if (!numberReadAlike(tok_.token(t)))
                refuse(kNotANumber);
        const int answerWords = tok_.tokenCount();
        tok_.addLine(text);
        if (*it.secondKey) { // a cable and an electrode column
            refuseByVerdict(engineReadingOfText(it.key, token(1)));
            refuseByVerdict(engineReadingOfText(it.secondKey, token(2)));
        } else if (k_ == item::kIpCols || k_ == item::kStdIpCols) { // one column per IP window
            for (int t = 1; t <= tok_.tokenCount(); ++t)
                refuseByVerdict(engineReadingOfText(it.key, tok_.token(t)));
        } else {
            refuseByVerdict(engineReadingOfText(it.key, text));
            if (!keyrules::isListRule(*rule) && answerWords > 1)
                refuse(kNotANumber);
        }
    }

    // The numbers of a list answer (lower-cased, default separators), each read whole as the configuration
    // reader reads the list, so that the two keep and refuse the same lists.
    Array1<double> list(const std::string &answer) {
        Array1<double> numbers = numbersOfText(p_, lowerText(answer));
        if (!numbers.allocated())
            throw Unexpected("The list could not be read");
        return numbers;
    }

    // The pads of a list lie out from the foreground's edge in cells of their axis: a limit, a depth or a
    // cell size that takes a pad list held now beyond the bound of the survey's coordinates is refused. A
    // list that lay beyond already (from before this check) does not stop the edit.
    void refuseFarHeldPads(const std::string &text, const std::string &refusal) {
        std::array<bool, item::kPadsZMin - item::kPadsXMax + 1> before{};
        for (int k = item::kPadsXMax; k <= item::kPadsZMin; ++k)
            before[static_cast<std::size_t>(k - item::kPadsXMax)] = heldPadsWithin(p_, k);
        write(text);
        bool within = true;
        for (int k = item::kPadsXMax; within && k <= item::kPadsZMin; ++k)
            within = !before[static_cast<std::size_t>(k - item::kPadsXMax)] || heldPadsWithin(p_, k);
        write(current_);
        if (!within)
            refuse(refusal);
    }
    static std::string limitsRefusal() {
        return "Only limits whose pads reach up to " + numberText(kMaxCoordinate) + " m allowed!";
    }
    // A foreground limit is a position: within the bound of the survey's coordinates, and its pads too.
    void refuseFarLimit(double number) {
        if (!withinCoordinateBound(number))
            refuse("Only values within +/-" + numberText(kMaxCoordinate) + " m allowed!");
        refuseFarHeldPads(numberText(number), limitsRefusal());
    }

    // Rewrites the plot bounds (item 99) with n positions: those not given come from the bounds themselves,
    // rounded to three decimals.
    void rewriteBounds(int n, const std::map<int, double> &given) {
        tok_.addLine(settingValue(p_, item::kPlotBounds));
        std::string text;
        for (int i = 1; i <= n; ++i) {
            const auto found = given.find(i);
            const double v = found != given.end() ? found->second : round3(tokenNumber(i));
            text += (i > 1 ? " " : "") + numberText(v);
        }
        setSettingValue(p_, item::kPlotBounds, text);
        g_.setCurrent(row_, 1);
    }

    std::string numeric(const NumericItem &row, const std::string &answer) {
        const double number = leadingNumber(answer);
        const double whole = std::trunc(number);
        if (row.test == NumberTest::Setting && settingIsCount(k_) && !isWholeCount(number))
            refuse(kOnlyWholeValues);
        bool accepted = false;
        switch (row.test) {
        case NumberTest::Column:
            accepted = withinRuleOfKey(settingsItem(k_).key, whole);
            break;
        case NumberTest::Setting:
            accepted = settingValueAccepted(k_, number);
            break;
        }
        if (!accepted)
            refuse(row.refusal);
        if (oneOf(k_, {item::kCellX, item::kCellY, item::kCellZ}))
            refuseFarHeldPads(numberText(number), "Only cell sizes whose pads reach up to " +
                                                      numberText(kMaxCoordinate) + " m allowed!");
        switch (row.written) {
        case Written::Number:
            return numberText(number);
        case Written::WholePart:
            return numberText(whole);
        case Written::AsTyped:
            break;
        }
        return answer;
    }

    // No value that is not finite enters the settings: the answer read whole, and each of its tokens, must
    // be finite numbers, or the answer is refused with the item's own message.
    void refuseNonFinite(const std::string &answer, const char *refusal) {
        bool finite = finiteLeadingNumber(answer).has_value();
        tok_.addLine(answer);
        for (int t = 1; finite && t <= tok_.tokenCount(); ++t)
            finite = finiteLeadingNumber(tok_.token(t)).has_value();
        if (!finite)
            refuse(refusal);
    }

    // A list of counts: each token a whole number, as the engine reads it.
    void refuseFractions(const std::string &answer) {
        tok_.addLine(lowerText(answer));
        for (int t = 1; t <= tok_.tokenCount(); ++t)
            if (!isWholeCount(leadingNumber(tok_.token(t))))
                refuse(kOnlyWholeValues);
    }

    std::string handle(const std::string &current, const std::string &answer) {
        const NumericItem *numericRow = numericItem(k_);
        if (!answer.empty())
            refuseNonFinite(answer, numericRow ? numericRow->refusal : kNotANumber);
        if (const NumericItem *row = numericRow)
            return numeric(*row, answer);
        const double number = leadingNumber(answer);
        const std::string positive = kOnlyPositiveValues;
        switch (k_) {
        case item::kCableSpecified:
            return numberText(-leadingNumber(current));
        case item::kACols:
        case item::kBCols:
        case item::kMCols:
        case item::kNCols:
            return columnPair(answer);
        case item::kMeshType:
        case item::kResModelType:
        case item::kIpModelType:
            return modelType(current);
        case item::kXMin:
        case item::kXMax:
        case item::kYMin:
        case item::kYMax:
            refuseFarLimit(number);
            if (ask("New foreground region limits. Do you want to update plotting parameters?")) {
                tok_.addLine(settingValue(p_, item::kPlotBounds));
                const int n = tok_.tokenCount() == 6 ? 6 : 5;
                g_.setCurrent(row_, 1);
                rewriteBounds(n, {{k_ - item::kXMin + 1, number}});
            }
            return numberText(number);
        case item::kZMin:
        case item::kZMax:
            refuseFarLimit(number);
            if (leadingNumber(itemValue(item::kFlatBottom)) == 1 &&
                ask("New foreground region limits. Do you want to update plotting parameters?"))
                rewriteBounds(6, {{k_ - item::kXMin + 1, number}});
            return numberText(number);
        case item::kPadsXMax:
        case item::kPadsXMin:
        case item::kPadsYMin:
        case item::kPadsYMax:
        case item::kPadsZMin: {
            refuseFractions(answer);
            const auto numbers = list(answer);
            for (int i = 1; i <= numbers.ub(); ++i)
                if (numbers(i) < 0)
                    refuse(positive);
            // A pad lies its value in cells out from the foreground's edge.
            const double cell = leadingNumber(itemValue(padCellItem(k_)));
            const double edge = padEdge(p_, k_);
            g_.setCurrent(row_, 1);
            if (!padNodesWithin(k_, numbers, cell, edge))
                refuse("Only pads reaching up to " + numberText(kMaxCoordinate) + " m allowed!");
            return answer;
        }
        case item::kRoughTrials: {
            // The engine takes each trial count whole and runs none of 0: each must be a whole number above
            // 0.
            refuseFractions(answer);
            list(answer);
            tok_.addLine(lowerText(answer));
            for (int t = 1; t <= tok_.tokenCount(); ++t)
                if (!(std::trunc(leadingNumber(tok_.token(t))) > 0))
                    refuse(positive);
            return answer;
        }
        case item::kBoundaryConds: {
            const auto numbers = list(answer);
            if (numbers.ub() < 5)
                refuse("Not enough arguments!");
            for (int i = 1; i <= numbers.ub(); ++i)
                if (!isWholeCount(numbers(i)) || !withinRuleOfKey(settingsItem(k_).key, numbers(i)))
                    refuse("Only 0, 1 and 2 values allowed!");
            return answer;
        }
        case item::kAppRes:
        case item::kFlatGrid:
        case item::kElecInTopography:
        case item::kUpdateZSurface:
        case item::kAdaptGrid:
        case item::kAnomaliesOnFlatGrid:
        case item::kSkipTxWithoutRx:
        case item::kConstrainToStarting:
        case item::kConstrainToRef:
        case item::kRobustInversion:
        case item::kSaveIterations:
        case item::kSaveFullMesh:
            return strict(current) == 1 ? "2" : "1";
        case item::kFlatBottom: {
            const std::string now = strict(current) == 2 ? "1" : "2";
            write(now);
            if (now == "1")
                rewriteBounds(6, {{5, round3(leadingNumber(itemValue(item::kZMin)))},
                                  {6, round3(leadingNumber(itemValue(item::kZMax)))}});
            else
                rewriteBounds(5, {{5, round3(leadingNumber(itemValue(item::kDepthOfInvestigation)))}});
            return {};
        }
        case item::kDepthOfInvestigation:
            // The engine refuses a depth of 0 as it refuses a negative one, and one that reaches further than
            // a position may lie.
            if (const auto refusal = engineRefusalOfNumbers(settingsItem(k_).key, std::span(&number, 1))) {
                const char *words = keyrules::refusalWords(*refusal).editor;
                refuse(words ? words : positive);
            }
            refuseFarHeldPads(numberText(number), limitsRefusal());
            if (strict(itemValue(item::kFlatBottom)) == 2)
                rewriteBounds(5, {{5, round3(number)}});
            return numberText(number);
        case item::kResAnomaly:
        case item::kIpAnomaly:
            return anomaly(answer);
        case item::kModelIp:
            return modelIP(current);
        case item::kPlotBounds:
            return plotBounds(answer);
        default:
            return answer;
        }
    }

    std::string columnPair(const std::string &answer) {
        tok_.addLine(answer);
        if (tok_.tokenCount() != 2)
            refuse("Illegal number of arguments!");
        const std::int16_t c = truncToInt16(tokenNumber(1)), e = truncToInt16(tokenNumber(2));
        const std::int16_t cableFlag = toInt16(leadingNumber(itemValue(item::kCableSpecified)));
        const std::string onlyPositive = "Not a valid column number: only positive values allowed!";
        if (e < 1)
            refuse(onlyPositive);
        if (cableFlag > 0) {
            if (c < 1)
                refuse(onlyPositive);
        } else if (c < -1 || c == 0) {
            refuse("Not a valid column number: only positive (or -1 if not used) values allowed!");
        }
        return answer;
    }

    std::string anomaly(const std::string &answer) {
        tok_.addLine(answer);
        const bool res = k_ == item::kResAnomaly;
        // The engine reads seven numbers, or eight with a radius, each as the main program reads it.
        const int n = tok_.tokenCount();
        if (n != 7 && !(res && n == 8))
            refuse("Illegal number of arguments!");
        for (int t = 1; t <= n; ++t)
            if (!numberReadAlike(tok_.token(t)))
                refuse(kNotANumber);
        for (int first : {1, 3, 5})
            if (tokenNumber(first + 1) < tokenNumber(first))
                refuse(res ? "Bad definition of Resistivity anomaly bounds!"
                           : "Bad definition of IP anomaly bounds!");
        if (res) {
            if (strict(token(7)) <= 0)
                refuse("Only >0 values allowed for Resistivity anomaly!");
            if (strict(token(8)) <= 0)
                refuse("Only >0 values allowed for Radius!");
            // The engine takes a radius only for a borehole: limits that extend along exactly one axis.
            keyrules::AnomalyLimits limits{};
            for (int t = 1; t <= 6; ++t)
                limits[static_cast<std::size_t>(t - 1)] = tokenNumber(t);
            if (n == 8 && keyrules::radiusRefusal(limits, tokenNumber(8)))
                refuse("Only 1D borehole allowed for Resistivity anomaly!");
        } else if (strict(token(7)) < 0) {
            refuse("Only positive values allowed for IP anomaly!");
        }
        return answer;
    }

    std::string modelType(const std::string &current) {
        if (current.empty() || current[0] < '0' || current[0] > '9')
            throw Unexpected("Type mismatch: " + current);
        const int type = current[0] - '0';
        if (type == 0)
            return {};
        const std::string &crlf = p_.tables.crLf;
        std::string choices, refusal, question;
        if (k_ == item::kMeshType) {
            choices = "Type of mesh:" + crlf + "0-Standard" + crlf + "1-User-defined" + crlf + "2-Imported";
            refusal = "Only switch to 0-Standard mesh allowed!";
            question = "Do you want to unload current mesh and model?";
        } else if (k_ == item::kResModelType) {
            choices = "Type of resistivity model:" + crlf + "0-Standard" + crlf + "1-Imported";
            refusal = "Only switch to 0-Standard resistivity model allowed!";
            question = "Do you want to unload current resistivity model?";
        } else {
            choices = "Type of IP model:" + crlf + "0-Standard" + crlf + "1-Imported";
            refusal = "Only switch to 0-Standard IP model allowed!";
            question = "Do you want to unload current IP model?";
        }
        const std::string answer = prompt_.inputText(choices, settingsTitle(), std::to_string(type));
        if (leadingNumber(answer) != 0)
            refuse(refusal);
        if (!ask(question))
            return {};
        if (k_ == item::kMeshType) {
            p_.meshPresent = false;
            p_.useTopography = false;
            p_.txtTopography = "No topography";
            p_.nTopo = 0;
            p_.topoX.redim(0);
            p_.topoY.redim(0);
            p_.topoZ.redim(0);
            setSettingValue(p_, item::kResModelType, "0-Standard");
            setSettingValue(p_, item::kIpModelType, "0-Standard");
            g_.setCurrent(row_, 1);
            p_.resModelImported = p_.ipModelImported = false;
        } else if (k_ == item::kResModelType) {
            p_.resModelImported = false;
        } else {
            p_.ipModelImported = false;
        }
        return "0-Standard";
    }

    std::string plotBounds(const std::string &answer) {
        const int required = leadingNumber(itemValue(item::kFlatBottom)) == 1 ? 6 : 5;
        tok_.addLine(answer);
        if (tok_.tokenCount() != required)
            refuse("Due to mesh configuration " + numberText(required) +
                   " values are needed for defining the plotting region bounds!");
        for (int first : {1, 3, 5})
            if (tokenNumber(first + 1) < tokenNumber(first))
                refuse("Bad definition of the plotting region bounds!");
        return answer;
    }

    std::string modelIP(const std::string &current) {
        const int now = strict(current) == 1 ? 2 : 1;
        if (now == 1 && !p_.hasDataIp)
            refuse("No IP data to model!");
        write(std::to_string(now));
        if (p_.isDataInversion()) {
            if (p_.chkIPInv)
                p_.chkIPInv->setTicked(now == 1);
            g_.setCurrent(row_, 1);
            p_.modelIp = now == 1;
        }
        return {};
    }

    Project &p_;
    quarvo::Grid &g_;
    quarvo::Prompt &prompt_;
    int k_;
    int row_ = 0;
    std::string current_; // the edited item's value text before the edit
    LineParser tok_;
};

} // namespace

bool strictNumber(const std::string &text, double &value) {
    static const std::regex kNumber(R"(\s*[+-]?(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?\s*)");
    static const std::regex kPrefixed(R"(\s*&[hHoO][0-9a-fA-F]+\s*)");
    if (!std::regex_match(text, kNumber) && !std::regex_match(text, kPrefixed))
        return false;
    value = leadingNumber(text);
    return true;
}

EditResult editSettingItem(Project &p, const std::string &description, quarvo::Prompt &prompt) {
    try {
        int k = -1;
        for (int i = 0; i <= p.tables.itemDescription.ub(); ++i)
            if (p.tables.itemDescription(i) == description) {
                k = i;
                break;
            }
        return Editor(p, prompt, k).run(description);
    } catch (const Refused &) {
        p.grid().setCol(1);
        return EditResult::Ended;
    } catch (const std::exception &) {
        return EditResult::Failed;
    }
}
