// QuarvoStgConverter: STG files to the solver data file.
#include "converters/ui/program.h"

int main(int argc, char **argv) {
    return conv::ui::runConverter(conv::review::Program::Stg, argc, argv);
}
