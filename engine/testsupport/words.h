// For tests: command words and parameter-file objects written inline.
#pragma once

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/json.h"
#include "engine/core/wstring.h"

inline WStringList wordsOf(std::initializer_list<const char *> words) {
    WStringList list;
    for (const char *word : words)
        list.append(WString(word));
    return list;
}

// The object of a parameter-file text; a text that does not parse fails the test.
inline JsonObject parsedObject(const std::string &text) {
    JsonObject object;
    std::size_t pos = 0;
    EXPECT_TRUE(object.parse(WString(text), pos)) << text;
    return object;
}
