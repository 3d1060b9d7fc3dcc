/*
 * Tries path handling, line cutting, reading and writing on fixed cases and compares exact bytes
 * and lines. Most tests that touch the disk use the TempFolder fixture, which gives them an empty
 * folder and raw byte access to it: readers are fed bytes the engine did not write, and writers
 * are judged without the engine's own readers. Failing writes are provoked with the device
 * /dev/full instead.
 */
#include "engine/core/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One folder per process and test name, so test programs running side by side do not delete each
// other's files. SetUp empties it as well, since a process that ended early leaves its folder
// behind and process numbers come round again.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quarvo-files-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    FilePath path(const std::string &rel) const { return FilePath(WString((dir_ / rel).string())); }
    // The stream is a temporary and closes at the end of the statement, so the bytes are written
    // out before a reader opens the file. Binary mode keeps CR and LF as given.
    void writeBytes(const std::string &rel, const std::string &bytes) const {
        std::ofstream(dir_ / rel, std::ios::binary) << bytes;
    }
    std::string readBytes(const std::string &rel) const {
        std::ifstream in(dir_ / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
};

} // namespace

TEST(FilePath, AssignNormalisesSeparatorsAndTrims) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {" C:\\data\\run 1.txt\r\n", "C:/data/run 1.txt"},
        {"\tdata\\sub/x.txt ", "data/sub/x.txt"},
        {"/abs/x.txt", "/abs/x.txt"}, // an absolute path keeps its leading '/'
        {"\\\\srv\\s\\x.txt", "//srv/s/x.txt"},
        {" \t ", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FilePath(WString(c.in)).text().toNarrow(), c.out) << c.in;
}

// The last '.' parts the name, so run.final.txt has the stem run.final and .txt an empty one. A
// path ending in '/' is its own folder and has no stem.
TEST(FilePath, FolderStemAndValidity) {
    struct Case {
        const char *path, *folder, *stem;
    } cases[] = {
        {"C:/data/run.final.txt", "C:/data/", "run.final"},
        {"C:/data/", "C:/data/", ""},
        {"C:/data/notes", "C:/data/", "notes"},
        {"C:/data/.txt", "C:/data/", ""},
        {"run.txt", "", "run"},
    };
    for (const Case &c : cases) {
        FilePath p{WString(c.path)};
        EXPECT_EQ(p.folder().toNarrow(), c.folder) << c.path;
        EXPECT_EQ(p.stem().toNarrow(), c.stem) << c.path;
    }
    EXPECT_TRUE(FilePath(WString("")).isValid());
    // A ':' counts only when a '/' follows it: ":" has none and passes, "C:/data" has one and
    // fails.
    EXPECT_TRUE(FilePath(WString(":")).isValid());
    EXPECT_FALSE(FilePath(WString("C:/data")).isValid());
    EXPECT_TRUE(FilePath(WString("data/x")).isValid());
    EXPECT_FALSE(FilePath(WString("//srv")).isValid());
}

TEST_F(TempFolder, ReadersDecodeEightBitAndUtf16) {
    writeBytes("bom-only", "\xFF\xFE");
    // An array with sizeof, because the zero bytes would end a C string early. With the low byte
    // first, the last pair 41 26 is the unit 0x2641, of which 0x41 is left.
    const char utf16[] = {'\xFF', '\xFE', 'a', 0, '\xE9', 0, '\x41', '\x26'};
    writeBytes("utf16", std::string(utf16, sizeof utf16));
    WString text;
    ASSERT_TRUE(readTextFile(text, path("bom-only")));
    ASSERT_EQ(text.length(), 2u); // too short for UTF-16: two 8-bit characters
    EXPECT_EQ(text[0], 255);
    EXPECT_EQ(text[1], 254);
    ASSERT_TRUE(readTextFile(text, path("utf16")));
    ASSERT_EQ(text.length(), 3u);
    EXPECT_EQ(text[1], 233);
    EXPECT_EQ(text[2], 0x41); // only the low byte of a unit is kept

    EXPECT_FALSE(readTextFile(text, path("missing")));
    EXPECT_FALSE(readTextFile(text, FilePath(WString(dir_.string())))); // a folder
}

TEST_F(TempFolder, ReadTextLinesCutsAtEveryKindOfLineEnd) {
    // In "a\r\rb" no LF follows the CRs, so each ends a line and an empty line lies between them;
    // in "a\r\r\nb" the same two CRs belong to the LF.
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\r\nb", {"a", "b"}}, // CRs before an LF are one line end
        {"a\n", {"a", ""}},
        {"", {""}},
        {"x\ry\n\nz", {"x", "y", "", "z"}},
        {"a\rb\r", {"a", "b", ""}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
    };
    for (const Case &c : cases) {
        writeBytes("lines", c.bytes);
        WStringList lines;
        ASSERT_TRUE(readTextLines(lines, path("lines")));
        ASSERT_EQ(lines.count(), c.lines.size());
        for (std::size_t i = 0; i < lines.count(); ++i)
            EXPECT_EQ(lines[i].toNarrow(), c.lines[i]);
    }
}

TEST(TextLines, CountsLinesAheadAndWalksLongRunsOfCrsOnce) {
    std::u16string text = u"one\r\ntwo\rthree";
    TextLines lines(text);
    EXPECT_EQ(lines.remaining(), 3u);
    std::u16string_view line;
    ASSERT_TRUE(lines.next(line));
    EXPECT_EQ(line, u"one");
    // Looking ahead does not move the cursor, so the next call below still gives "two".
    EXPECT_EQ(lines.remaining(), 2u);
    ASSERT_TRUE(lines.next(line));
    EXPECT_EQ(lines.number(), 2u);
    EXPECT_EQ(line, u"two");

    // Every CR of a run that no LF follows ends a line; the run is not searched again for each one.
    std::u16string crs(200000, u'\r');
    crs += u"x";
    EXPECT_EQ(TextLines(crs).remaining(), 200001u);
}

TEST_F(TempFolder, WriteTextFileCreatesFoldersAndWritesLowBytes) {
    std::u16string units(2500, u'x');
    units[0] = 0x1E9; // low byte E9
    units[2499] = u'z';
    ASSERT_TRUE(writeTextFile(WString(units), path("a/b/out.txt")));
    std::string bytes = readBytes("a/b/out.txt");
    ASSERT_EQ(bytes.size(), 2500u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xE9);
    EXPECT_EQ(bytes.back(), 'z');

    // A folder of the path that is a file: the folder step goes on, the opening fails.
    writeBytes("plain", "x");
    EXPECT_FALSE(writeTextFile(WString("y"), path("plain/out.txt")));
    EXPECT_TRUE(createParentFolders(path("plain/out.txt")));
}

TEST(Files, WriteFailureIsReportedNotSwallowed) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(writeTextFile(WString(std::string(5000, 'x')), FilePath(WString("/dev/full"))));
    TextOutFile out;
    ASSERT_TRUE(out.open(FilePath(WString("/dev/full"))));
    // The result is not checked: a short text may sit in the stream's buffer and count as written,
    // and then close() has to report the loss.
    out.write(WString("some text"));
    EXPECT_FALSE(out.close());
}

// One object is opened three times in turn: open() starts from empty, openAppend() keeps the first
// line, and the last open() empties the file although no text is written.
TEST_F(TempFolder, TextOutFileTruncatesOrAppends) {
    TextOutFile out;
    ASSERT_TRUE(out.open(path("f.txt")));
    EXPECT_TRUE(out.write(WString("one\r\n")));
    EXPECT_TRUE(out.write(WString()));
    EXPECT_TRUE(out.close());
    ASSERT_TRUE(out.openAppend(path("f.txt")));
    out.write(WString("two\r\n"));
    out.close();
    EXPECT_EQ(readBytes("f.txt"), "one\r\ntwo\r\n");
    ASSERT_TRUE(out.open(path("f.txt")));
    out.close();
    EXPECT_EQ(readBytes("f.txt"), "");
    EXPECT_FALSE(out.write(WString("closed")));
}
