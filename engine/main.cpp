#include "engine/commands.h"
#include "engine/core/interpreter.h"

int main(int argc, char **argv) {
    installCommandTable();
    return engineMain(argc, argv);
}
