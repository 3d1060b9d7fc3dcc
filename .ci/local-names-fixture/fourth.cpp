// A source of the local-names check's self-test: an enumerator of its file-local enum shares its name with
// one of first.cpp's, though the two enums differ.
namespace {
enum Tone { kDark, kPale };
} // namespace

int fourth() {
    return kPale - kDark;
}
