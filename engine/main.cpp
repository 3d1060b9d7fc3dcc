/*
 * Runs two set-up calls, then returns engineMain's result as exit code.
 */
#include "engine/commands.h"
#include "engine/core/interpreter.h"
#include "engine/core/survey.h"

int main(int argc, char **argv) {
    createSurveyObjects();
    installCommandTable();
    return engineMain(argc, argv);
}
