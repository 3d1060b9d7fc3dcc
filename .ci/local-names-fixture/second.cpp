// A source of the local-names check's self-test: its helper shares a file-local name with first.cpp.
namespace {
using Count = int;
Count helper() {
    return 2;
}
} // namespace

int second() {
    return helper();
}
