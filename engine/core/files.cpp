/*
 * Handles paths and whole-file text access. FilePath keeps one normalised text, which the name and
 * folder functions cut at the last slash. TextOutFile creates missing parent folders, opens a
 * stdio stream and remembers write errors until close reports them. Reading goes from raw bytes
 * through decode to one character per unit; TextLines then cuts the text into views, which
 * readTextLines copies into a list.
 */
#include "engine/core/files.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <sys/stat.h>
#include <vector>

void FilePath::assign(const WString &text) {
    // Only blanks at the ends are removed; those inside a name stay.
    WString path = text;
    for (std::size_t i = 0; i < path.length(); ++i)
        if (path[i] == u'\\')
            path[i] = u'/';
    path.trim(blankSet());
    path_ = std::move(path);
}

bool FilePath::isValid() const {
    std::size_t n = path_.length();
    if (n <= 1)
        return true;
    if (path_[0] == u'/' && path_[1] == u'/')
        return false;
    // Only the part before the first slash is searched for a colon: C:/a is refused, a/b:c is
    // accepted.
    for (std::size_t i = 0; i < n && path_[i] != u'/'; ++i)
        if (path_[i] == u':')
            return false;
    return true;
}

// Collects the name backwards from the end to the last slash; start receives the index where it
// begins. For a/b.txt that is 2 with the name b.txt; a path ending in a slash gives an empty name
// and its own length.
WString FilePath::split(std::size_t &start) const {
    WString name;
    std::size_t i = path_.length();
    while (i > 0 && path_[i - 1] != u'/') {
        name.prependChar(path_[i - 1]);
        --i;
    }
    start = i;
    return name;
}

void FilePath::parts(WString &stem, WString &extension) const {
    std::size_t start;
    WString name = split(start);
    const std::u16string &u = name.units();
    // The last dot decides: a.tar.gz gives the stem a.tar and the extension gz. Dots in folder
    // names do not count, since only the name is searched.
    std::size_t dot = u.rfind(u'.');
    if (dot == std::u16string::npos) {
        stem = name;
        extension = WString();
    } else {
        stem = name.left(dot);
        extension = name.right(u.size() - dot - 1);
    }
}

WString FilePath::folder() const {
    std::size_t start;
    split(start);
    // The slash is kept, so the folder of a/b.txt is "a/".
    return path_.left(start);
}

WString FilePath::stem() const {
    WString stem, extension;
    parts(stem, extension);
    return stem;
}

namespace {

bool folderExists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool createParentFolders(const FilePath &path) {
    const WString &text = path.text();
    const std::u16string &u = text.units();
    bool network = u.size() >= 2 && u[0] == u'/' && u[1] == u'/';
    std::size_t slashes = 0;
    // Each slash ends one folder, and parents come before children: a/b/c.txt makes a, then a/b.
    // The last segment has no slash after it and is not created.
    for (std::size_t i = 0; i < u.size(); ++i) {
        if (u[i] != u'/')
            continue;
        ++slashes;
        // In //srv/share/f.txt the slashes at 0, 1 and 5 are passed over, and the first folder
        // tested is //srv/share.
        if (i == 0 || (network && slashes <= 3))
            continue; // the root, or the two marks and the server of a network path
        std::string folder = FilePath(text.left(i)).native();
        if (folder.empty() || folderExists(folder))
            continue;
        // EEXIST is accepted because the folder can appear between the test above and this call.
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool TextOutFile::openWith(const FilePath &path, const char *mode) {
    // Ends a stream that is still open. Its result is dropped here, so a caller who needs it must
    // call close first.
    close();
    if (path.isEmpty() || !createParentFolders(path))
        return false;
    stream_ = std::fopen(path.native().c_str(), mode);
    failed_ = false;
    return stream_ != nullptr;
}

bool TextOutFile::open(const FilePath &path) {
    return openWith(path, "wb");
}

bool TextOutFile::openAppend(const FilePath &path) {
    return openWith(path, "ab");
}

bool TextOutFile::write(const WString &text) {
    if (!stream_)
        return false;
    if (text.isEmpty())
        return true;
    std::string bytes = text.toNarrow();
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) {
        // Stays set until the stream is closed, so close returns false even if later writes
        // succeed.
        failed_ = true;
        return false;
    }
    return true;
}

bool TextOutFile::close() {
    // Closing an unopened or already closed file counts as success.
    if (!stream_)
        return true;
    bool ok = !failed_;
    // Buffered bytes may reach the disk only now, so a full disk can show here first. The stream
    // is closed whatever the flush returns.
    if (std::fflush(stream_) != 0 || std::ferror(stream_))
        ok = false;
    if (std::fclose(stream_) != 0)
        ok = false;
    stream_ = nullptr;
    failed_ = false;
    return ok;
}

namespace {

bool readBytes(const FilePath &path, std::string &bytes) {
    std::FILE *f = std::fopen(path.native().c_str(), "rb");
    if (!f)
        return false;
    bool ok = true;
    // Running out of memory is caught here so that the file is still closed and the caller sees
    // false instead of an exception.
    try {
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        ok = !std::ferror(f); // a folder opens but cannot be read
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    std::fclose(f);
    return ok;
}

// Each unit gives one character of 0 to 255: a byte, or the low byte of a UTF-16LE unit after FF FE.
bool decode(const std::string &bytes, std::u16string &out) {
    try {
        // A file holding only FF FE, or one with an odd number of bytes, is taken byte by byte.
        bool utf16 = bytes.size() > 2 && bytes.size() % 2 == 0 &&
                     static_cast<unsigned char>(bytes[0]) == 0xFF &&
                     static_cast<unsigned char>(bytes[1]) == 0xFE;
        if (utf16) {
            out.resize((bytes.size() - 2) / 2);
            // The bytes FF FE 41 00 give one unit, 0x41.
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] = static_cast<unsigned char>(bytes[2 + 2 * i]);
        } else {
            out.resize(bytes.size());
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] = static_cast<unsigned char>(bytes[i]);
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

} // namespace

bool readTextFile(WString &result, const FilePath &path) {
    result.clear();
    std::string bytes;
    std::u16string units;
    if (!readBytes(FilePath(path.text()), bytes) || !decode(bytes, units))
        return false;
    result = WString(std::move(units));
    return true;
}

bool TextLines::next(std::u16string_view &line) {
    // Text that ends in a line end gives no further empty line here; readTextLines adds that one
    // itself.
    if (at_ >= text_.size())
        return false;
    std::size_t end = text_.find_first_of(u"\r\n", at_);
    std::size_t next = text_.size();
    if (end != std::u16string_view::npos) {
        next = end + 1;
        // For a, CR, CR, LF, b the lines are a and b; without the LF they are a, an empty line and
        // b. loneCrUntil_ marks the end of a run already found to lack an LF, so its remaining CRs
        // do not scan it again.
        if (text_[end] == u'\r' && end >= loneCrUntil_) {
            // A run of CRs followed by LF is one line end; otherwise every CR of the run ends a line.
            std::size_t runEnd = text_.find_first_not_of(u'\r', end);
            if (runEnd != std::u16string_view::npos && text_[runEnd] == u'\n')
                next = runEnd + 1;
            else
                loneCrUntil_ = runEnd == std::u16string_view::npos ? text_.size() : runEnd;
        }
    } else {
        end = text_.size();
    }
    line = text_.substr(at_, end - at_);
    at_ = next;
    ++number_;
    return true;
}

std::size_t TextLines::remaining() const {
    // Counts on a copy, so the position of this object does not move.
    TextLines rest = *this;
    std::u16string_view line;
    std::size_t n = 0;
    while (rest.next(line))
        ++n;
    return n;
}

bool readTextLines(WStringList &result, const FilePath &path) {
    result.clear();
    WString text;
    if (!readTextFile(text, path))
        return false;
    const std::u16string &u = text.units();
    TextLines lines(u);
    std::u16string_view line;
    bool ok = true;
    while (ok && lines.next(line))
        ok = result.append(WString(std::u16string(line)));
    // A final line end is followed by one empty line, so "a" with LF gives two entries and an
    // empty file gives one.
    if (ok && (u.empty() || u.back() == u'\n' || u.back() == u'\r'))
        ok = result.append(WString());
    // A list cut short by a failed append is not handed out.
    if (!ok)
        result.clear();
    return ok;
}

bool writeTextFile(const WString &text, const FilePath &path) {
    TextOutFile out;
    if (!out.open(path))
        return false;
    bool ok = true;
    const std::size_t piece = 1000;
    // The second index is inclusive: 2500 characters go out as 0 to 999, 1000 to 1999 and 2000 to
    // 2499.
    for (std::size_t at = 0; at < text.length() && ok; at += piece)
        ok = out.write(text.substring(at, std::min(text.length(), at + piece) - 1));
    // close stands first so that it runs even when a write has failed.
    return out.close() && ok;
}
