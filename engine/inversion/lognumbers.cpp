/*
 * Gives the inversion's log lines one number format through formatDouble.
 */
#include "engine/inversion/lognumbers.h"

WString fixed15(double value) {
    return formatDouble(value, WString("15"), WString("f"));
}
