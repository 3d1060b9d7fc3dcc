// A source of the local-names check's self-test: its helper shares a file-local name with second.cpp.
namespace {
using Count = int;
Count helper() {
    return 1;
}
} // namespace

int first() {
    return helper();
}
