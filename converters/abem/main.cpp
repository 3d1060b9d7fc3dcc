// QuarvoAbemConverter: ABEM .AMP and exported .TXT files to the solver data file.
#include "converters/ui/program.h"

int main(int argc, char **argv) {
    return conv::ui::runConverter(conv::review::Program::Abem, argc, argv);
}
