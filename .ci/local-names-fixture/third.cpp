// A source of the local-names check's self-test: its names are its own, but for a type alias that names
// the same type as first.cpp's.
namespace {
using Count = int;
Count thirdHelper() {
    return 3;
}
} // namespace

int third() {
    return thirdHelper();
}
