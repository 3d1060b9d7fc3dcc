// What the engine reads of a setting's value. The main program writes its settings into the engine's input,
// so it keeps a value only when the engine reads it as the same numbers, word by word, and takes them by the
// key's rule (the engine's own rules, engine/config/rules); what the engine would refuse is refused here
// first, by the key.
#pragma once

#include "engine/config/rules/keyrules.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

// How the engine reads a value that the main program reads as numbers.
enum class EngineReading {
    Alike,   // the engine reads the same numbers and takes them (or the key has no number rule)
    Unlike,  // a word is no number in the engine's sense, or one it reads as another number
    Refused, // the engine reads the same numbers and refuses them
};

struct EngineVerdict {
    EngineReading reading = EngineReading::Alike;
    // Why the engine refuses the value, unless it reads it alike: a word that it reads as no number or as
    // another one is no numeric value to it.
    std::optional<keyrules::Refusal> refusal;
};

// The verdict on the words of a key's value as the main program reads them (a scalar's first word is its
// value; the words after it are not read). key: with or without its "#", in any case.
EngineVerdict engineReadingOfWords(std::string_view key, const std::vector<std::string_view> &words);
// The verdict on a value text as it is written after "key= ": its words split at blanks and tabs (and, for
// whole numbers, at commas, as the engine splits them).
EngineVerdict engineReadingOfText(std::string_view key, std::string_view text);
// Why the engine refuses these numbers under the rule of the key (keyrules::refusalOfNumbers), or none, also
// when the key has no number rule. key: with or without its "#", in any case.
std::optional<keyrules::Refusal> engineRefusalOfNumbers(std::string_view key,
                                                        std::span<const double> numbers);
// True when the number keeps the bound of the engine's rule of the key (keyrules::boundRefusal: the sign or
// the range of one value or list element), or when the key has no number rule. key: with or without its "#",
// in any case.
bool withinRuleOfKey(std::string_view key, double value);
// True when the engine reads the word as a number and as the same one (a decimal word within the double
// range): the words of the values that the engine reads as plain numbers, such as the anomalies.
bool numberReadAlike(std::string_view word);
