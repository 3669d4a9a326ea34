#include "run_modes.h"

int main(int argc, char* argv[]) {
    return runFolvane(argc, argv);
}
