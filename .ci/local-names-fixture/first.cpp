// A source of the local-names check's self-test: its helper shares a file-local name with second.cpp, an
// enumerator of its enum one with fourth.cpp.
namespace {
using Count = int;
enum Shade { kLight, kDark };
Count helper() {
    return 1;
}
} // namespace

int first() {
    return helper() + kDark - kLight;
}
