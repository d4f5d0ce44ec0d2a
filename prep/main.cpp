// quorvandel-prep: turns drill files from any CAD program into the files the
// Quorvandel controller reads.
#include <iostream>

#include "prep/cli.h"

int main(int argc, char** argv) {
    return qv::prep::runPrep(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
