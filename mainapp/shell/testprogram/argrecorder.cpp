// Test stand-in for a started program: appends its arguments and working folder, one per line, to the file
// named by QUARVO_RECORD.
#include <cstdlib>
#include <filesystem>
#include <fstream>

int main(int argc, char **argv) {
    const char *record = std::getenv("QUARVO_RECORD");
    if (!record)
        return 1;
    std::ofstream out(record, std::ios::app);
    out << "cwd=" << std::filesystem::current_path().string() << "\n";
    for (int i = 1; i < argc; ++i)
        out << "arg=" << argv[i] << "\n";
    out << "end\n";
    return 0;
}
