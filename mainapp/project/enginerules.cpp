#include "mainapp/project/enginerules.h"

#include "engine/config/rules/keyrules.h"
#include "mainapp/project/numbers.h"

#include <algorithm>
#include <optional>
#include <string>

bool numberReadAlike(std::string_view word) {
    const std::optional<double> engine = keyrules::decimalWordValue(word);
    return engine && leadingNumber(word) == *engine;
}

std::optional<keyrules::Refusal> engineRefusalOfNumbers(std::string_view key,
                                                        std::span<const double> numbers) {
    if (!key.empty() && key.front() == '#')
        key.remove_prefix(1);
    const std::optional<keyrules::ValueRule> rule = keyrules::valueRuleOfKey(lowerText(key));
    if (!rule)
        return std::nullopt;
    return keyrules::refusalOfNumbers(*rule, numbers);
}

bool withinRuleOfKey(std::string_view key, double value) {
    if (!key.empty() && key.front() == '#')
        key.remove_prefix(1);
    const std::optional<keyrules::ValueRule> rule = keyrules::valueRuleOfKey(lowerText(key));
    return !rule || !keyrules::boundRefusal(*rule, value);
}

EngineVerdict engineReadingOfWords(std::string_view key, const std::vector<std::string_view> &words) {
    if (!key.empty() && key.front() == '#')
        key.remove_prefix(1);
    const std::optional<keyrules::ValueRule> rule = keyrules::valueRuleOfKey(lowerText(key));
    if (!rule)
        return {};
    EngineVerdict verdict;
    const std::size_t read =
        keyrules::isListRule(*rule) ? words.size() : std::min<std::size_t>(words.size(), 1);
    std::vector<double> numbers;
    for (std::size_t i = 0; i < read; ++i) {
        // The main program reads a word by its leading number; the engine only a decimal word, and that one
        // must give the same value (an exponent beyond the double range gives none).
        if (!numberReadAlike(words[i])) {
            verdict.reading = EngineReading::Unlike;
            verdict.refusal = keyrules::Refusal::NoNumericValue;
            return verdict;
        }
        numbers.push_back(leadingNumber(words[i]));
    }
    verdict.refusal = keyrules::refusalOfNumbers(*rule, numbers);
    if (verdict.refusal)
        verdict.reading = EngineReading::Refused;
    return verdict;
}

EngineVerdict engineReadingOfText(std::string_view key, std::string_view text) {
    std::string_view bare = key;
    if (!bare.empty() && bare.front() == '#')
        bare.remove_prefix(1);
    const std::optional<keyrules::ValueRule> rule = keyrules::valueRuleOfKey(lowerText(bare));
    if (!rule)
        return {};
    // The engine splits whole numbers at commas too; a comma within a real is no decimal point to it, and it
    // would drop what follows, so there it stays in its word.
    const std::string_view separators = keyrules::isIntegerRule(*rule) ? " \t,\r\n" : " \t\r\n";
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while ((i = text.find_first_not_of(separators, i)) != std::string_view::npos) {
        const std::size_t end = std::min(text.find_first_of(separators, i), text.size());
        words.push_back(text.substr(i, end - i));
        i = end;
    }
    return engineReadingOfWords(key, words);
}
