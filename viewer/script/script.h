// Viewer scripts (.vsk): the interpreter that rebuilds a scene line by line. It knows nothing of
// windows: everything it does goes through a ScriptTarget, which the main window implements and
// tests replace.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "viewer/scene/displayflags.h"
#include "viewer/scene/itemcodes.h"

namespace viewerscript {

using Vec3f = std::array<float, 3>;

enum class ItemKind { Section, Isosurface, Volume, Label };

// A line is read in pieces of at most this many characters.
constexpr std::size_t kMaxScriptLineChars = 49998;

// What the interpreter needs of the viewer.
// The two numbers of a SECTION line that say how it draws: the clip flag (1 clipped) and the picture.
enum class SectionPicture { Contours = 1, CellValues = 2, NodeValues = 3 };
struct SectionCodes {
    bool clipped = false;
    SectionPicture picture = SectionPicture::Contours;
};
// The numbers written for a display: the clip flag is set only for clipped contours.
SectionCodes sectionCodes(SectionMode mode);
// The display of the numbers read: a clip flag other than 0 clips the contours, and a picture other
// than contours or cell values draws node values.
SectionMode sectionModeOf(int clip, int picture);

class ScriptTarget {
public:
    virtual ~ScriptTarget() = default;

    // False without an active document and view.
    virtual bool ready() = 0;
    // The data file dialog of "changing data"; nothing on Cancel.
    virtual std::optional<std::string> chooseDataFile() = 0;
    virtual bool loadDataFile(const std::string &path) = 0;
    // Why the last load failed, empty when not known.
    virtual std::string loadError() { return {}; }
    // After the data file was loaded: the title and the refilled array list.
    virtual void scriptDataLoaded(const std::string &scriptPath) = 0;
    virtual void message(const std::string &text) = 0;

    virtual ItemResult createSection(const SectionSpec &section) = 0;
    virtual ItemResult createIsosurface(const std::string &name, float value, int opacity) = 0;
    virtual ItemResult createVolume(const std::string &name, float minimum, float maximum, int opacity) = 0;
    virtual ItemResult createLabel(const std::string &text, const Vec3f &position, std::uint32_t colour,
                                   int size) = 0;
    virtual void addTreeItem(ItemKind kind, const std::string &name) = 0;

    // User-defined contour values switched on; the values are kept only for 3..256 of them.
    virtual void setUserContourValues(const std::vector<float> &values) = 0;
    virtual void setRange(float minimum, float maximum) = 0;
    virtual void setShow(DisplayFlag flag, bool on) = 0;
    // Label counts, decimals, colour, and the size 0..4 when the line gave a valid one.
    virtual void setAxes(const std::array<int, 3> &labels, int decimals, std::uint32_t colour,
                         std::optional<int> fontSize) = 0;
    virtual void saveNamedView(const std::string &name, const Vec3f &position, const Vec3f &focalPoint,
                               const Vec3f &viewUp) = 0;
    virtual void setPosition(const Vec3f &p) = 0;
    virtual void setFocalPoint(const Vec3f &p) = 0;
    virtual void setViewUp(const Vec3f &v) = 0;
    virtual void setParallelScale(float scale) = 0;
    virtual void setPerspective(bool on) = 0;
    virtual void placePanel(bool shown, float fx, float fy) = 0;
    // False when the picture could not be written.
    virtual bool captureBmp(const std::string &path) = 0;
    virtual void sleep(int ms) = 0;
    virtual void splash(int ms) = 0;
    virtual void exitAfterScript() = 0;
    // A problem the run goes on after (a capture that failed), for the standard error.
    virtual void report(const std::string &text) = 0;
};

// A byte 0xA7 of a script name stands for a blank, unless it belongs to a UTF-8 letter.
std::string decodeScriptName(const std::string &name);
// Blanks and tabs become 0xA7.
std::string encodeScriptName(const std::string &name);

// The lines of a script's text as the interpreter reads them: split at LF with a CR before it
// removed, and lines longer than kMaxScriptLineChars cut into pieces.
std::vector<std::string> scriptLines(const std::string &text);

// Runs the lines after the FILENAME line (the first line already handled).
void runScriptLine(const std::string &line, ScriptTarget &target);

// The file that start-up opens for a command line: the text without the quotes around it.
std::string commandLineFile(const std::string &commandLine);
// True when that file can be opened for reading (a folder cannot).
bool commandLineFileOpens(const std::string &commandLine);

// What start-up does with a command line: nothing when it is empty, run a viewer script (".vsk"),
// open a viewer data file as File > Open does (".vwer", any letter case), or refuse anything else.
enum class CommandLineUse { Nothing, RunScript, OpenDataFile, Refuse };
CommandLineUse commandLineUse(const std::string &commandLine);

// Runs a script file; false when it was refused (not ".vsk", unreadable, no FILENAME first, data
// file not loaded).
bool executeScript(const std::string &path, bool changingData, ScriptTarget &target);

// Number reading of the script: whole words only, '.' as the decimal point whatever the locale.
std::optional<int> parseScriptInt(const std::string &word);
std::optional<float> parseScriptReal(const std::string &word);
// The leading decimal number of a text, 0 when there is none (boxes and CONTVALUES values).
double leadingNumber(const std::string &text);

} // namespace viewerscript
