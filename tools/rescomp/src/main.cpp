// rescomp: writes binary resource files from readable text sources.
#include <iostream>

#include "commands.h"

int main(int argc, char** argv) {
    return RunRescomp(std::vector<std::string>(argv + 1, argv + argc), std::cerr);
}
