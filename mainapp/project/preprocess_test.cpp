/*
 * Pins down two passes that change a file's text in place: one cuts comments, the other rewrites
 * remote electrode fields. The expected values spell out the whole text, line ends included. The
 * second pass also returns a status and writes to the form's log, so its tests check those as well
 * as the text.
 */
#include "mainapp/project/preprocess.h"
#include "mainapp/testsupport/testform.h"

#include <gtest/gtest.h>

TEST(RemoveComments, DropsCommentsAndKeepsLineEnds) {
    struct Case {
        std::string text, result;
    };
    // In the last case the second "!" already belongs to the cut comment, and the unterminated
    // "!c" leaves nothing, so one line end remains.
    for (const Case &c :
         {Case{"a\r\n! only a comment\r\nb\r\n", "a\r\n\r\nb\r\n"},
          Case{"#dim_grid_x= 2!5\r\n", "#dim_grid_x= 2\r\n"}, Case{"x ! last line", "x "},
          Case{"one!\ntwo ! 2\nthree", "one\ntwo \nthree"}, Case{"", ""}, Case{"!a!b\r\n!c", "\r\n"}}) {
        TestForm f;
        std::string text = c.text;
        removeComments(f.project, text);
        EXPECT_EQ(text, c.result);
    }
}

TEST(ConvertRemoteElectrodes, RewritesWholeRemoteFieldsOnly) {
    TestForm f;
    // 2000,001 and 000,005 both contain the characters 000,00 but must survive, since a match has
    // to fill the whole field. Space, tab and line end each bound a field here.
    std::string text = "#ITitle survey\r\n#elec_start\r\n001,01 0 0 0\r\n#ELEC_END\r\n#data_start\r\n"
                       "1 000,00 001,01 2000,001 000,005\r\n2 001,01\t000,00\r\n000,00\r\n#data_end\r\n";
    ASSERT_EQ(convertRemoteElectrodes(text, &f.log), RemoteRewrite::Done);
    EXPECT_EQ(text, "#ITitle survey\r\n#elec_start\r\n001,01 0 0 0\r\n"
                    "Rem,01 -99.99 +.00000 +.00000 +.00000 048 \r\n#ELEC_END\r\n#data_start\r\n"
                    "1 Rem,01 001,01 2000,001 000,005\r\n2 001,01\tRem,01\r\nRem,01\r\n#data_end\r\n");
    EXPECT_TRUE(f.log.entries().empty());
}

TEST(ConvertRemoteElectrodes, LeavesOtherTextsAlone) {
    TestForm f;
    // The first text has a remote field but no title tag, the second a title tag but no remote
    // field.
    for (std::string text :
         {std::string("#elec_end\r\n1 000,00\r\n"), std::string("#ititle\r\n#elec_end\r\n1 001,02\r\n")}) {
        const std::string before = text;
        EXPECT_EQ(convertRemoteElectrodes(text, &f.log), RemoteRewrite::Done);
        EXPECT_EQ(text, before);
    }
}

TEST(ConvertRemoteElectrodes, AFailureKeepsTheTextAndSaysWhy) {
    TestForm f;
    // With no end tag there is no place for the new electrode line, so the fields must not be left
    // half rewritten either.
    std::string text = "#ITitle\r\n1 000,00 001,01\r\n";
    const std::string before = text;
    EXPECT_EQ(convertRemoteElectrodes(text, &f.log), RemoteRewrite::Failed);
    EXPECT_EQ(text, before);
    EXPECT_EQ(f.log.texts(),
              (std::vector<std::string>{
                  "Error: funConvertRemoteElectrodes: Remote electrodes found, but no #elec_end tag "
                  "to add their electrode line before."}));
}
