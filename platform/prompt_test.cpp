/*
 * Checks the decoding of box codes and the scripted prompt that plays the user in tests. A case
 * queues answers, shows boxes, then compares what they returned and what was recorded.
 */
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

using namespace quarvo;

TEST(PromptStyle, DecodesButtonsAndIconFromTheNumericCode) {
    struct Case {
        int code;
        PromptButtons buttons;
        PromptIcon icon;
    };
    // 68 is 64 + 4 and 35 is 32 + 3. The last code adds 256, which must change nothing.
    for (const Case &c :
         {Case{0, PromptButtons::Ok, PromptIcon::None}, Case{16, PromptButtons::Ok, PromptIcon::Critical},
          Case{48, PromptButtons::Ok, PromptIcon::Exclamation},
          Case{68, PromptButtons::YesNo, PromptIcon::Information},
          Case{35, PromptButtons::YesNoCancel, PromptIcon::Question},
          Case{4 + 48 + 256, PromptButtons::YesNo, PromptIcon::Exclamation}}) {
        const PromptStyle s = PromptStyle::fromCode(c.code);
        EXPECT_EQ(s.buttons, c.buttons) << c.code;
        EXPECT_EQ(s.icon, c.icon) << c.code;
    }
}

TEST(ScriptedPrompt, AnswersInQueueOrderAndRecordsEveryBox) {
    ScriptedPrompt p;
    p.answer(PromptAnswer::Yes).answer("12").answer(std::nullopt);
    EXPECT_TRUE(p.askYesNo("Go on?", "Title"));
    EXPECT_EQ(p.input("Value:", "Edit", "3"), std::optional<std::string>("12"));
    // The queued std::nullopt is a Cancel, which inputText() turns into the empty text; input()
    // would return it as nothing.
    EXPECT_EQ(p.inputText("Again:", "Edit", "4"), "");
    EXPECT_EQ(p.pending(), 0u);
    // Message and input boxes share one record, in the order they were shown.
    ASSERT_EQ(p.shown().size(), 3u);
    EXPECT_EQ(p.shown()[0].kind, ScriptedPrompt::Kind::Message);
    EXPECT_EQ(p.shown()[0].text, "Go on?");
    EXPECT_EQ(p.shown()[0].style.buttons, PromptButtons::YesNo);
    EXPECT_EQ(p.shown()[1].defaultText, "3");
    EXPECT_EQ(p.shown()[2].text, "Again:");
    p.beep();
    EXPECT_EQ(p.beeps(), 1);
}

// Closing gives Cancel where the box has it, otherwise the last button: No for Yes/No, and Ok for
// a lone OK.
TEST(ScriptedPrompt, WithoutAQueuedAnswerTheUserClosesTheBox) {
    ScriptedPrompt p;
    EXPECT_EQ(p.message("m", "t", PromptStyle{}), PromptAnswer::Ok);
    EXPECT_EQ(p.message("m", "t", PromptButtons::YesNo), PromptAnswer::No);
    EXPECT_EQ(p.message("m", "t", PromptButtons::OkCancel), PromptAnswer::Cancel);
    EXPECT_EQ(p.message("m", "t", PromptButtons::YesNoCancel), PromptAnswer::Cancel);
    EXPECT_EQ(p.input("i", "t", "d"), std::nullopt);
}

TEST(ScriptedPrompt, EnterAnswersTheButtonTheBoxStartsOn) {
    ScriptedPrompt p;
    // A press has no answer of its own until a box appears: the same Enter gives Yes in the first
    // box and No in the second, which starts on No.
    p.pressEnter().pressEnter().pressEnter().pressEnter();
    EXPECT_EQ(p.message("m", "t", PromptButtons::YesNo), PromptAnswer::Yes);
    EXPECT_EQ(p.message("m", "t", PromptStyle{PromptButtons::YesNo}.startingOn(PromptAnswer::No)),
              PromptAnswer::No);
    EXPECT_EQ(p.message("m", "t", PromptButtons::RetryCancel), PromptAnswer::Retry);
    EXPECT_EQ(p.message("m", "t", PromptStyle{PromptButtons::OkCancel}.startingOn(PromptAnswer::Cancel)),
              PromptAnswer::Cancel);
    EXPECT_EQ(p.shown()[1].style.startsOn, PromptAnswer::No);
    EXPECT_EQ(p.pending(), 0u);
}

TEST(ScriptedPrompt, AnAnswerOfTheWrongKindIsAScriptError) {
    ScriptedPrompt p;
    p.answer("text");
    EXPECT_THROW(p.message("m", "t", PromptStyle{}), std::logic_error);
    // Empties the queue so that the text from the first half cannot answer the input box below,
    // which must meet the button answer alone.
    p.clear();
    p.answer(PromptAnswer::Ok);
    EXPECT_THROW(p.input("i", "t", ""), std::logic_error);
}
