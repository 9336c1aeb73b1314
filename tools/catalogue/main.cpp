// sahm-catalogue: checks, counts and prepares the game's catalogue files.
#include <iostream>
#include <string>
#include <vector>

#include "tools/catalogue/CatalogueTool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return sahm::runCatalogueTool(args, std::cout, std::cerr);
}
