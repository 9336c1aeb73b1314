// The sahm-catalogue command line: validate, stats, shape and blank.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace sahm {

// Runs one command; `args` leaves out the program name. Returns the exit status:
// 0 done (validate: clean), 1 validate found problems (or warnings under --strict),
// 2 a usage error or a file that cannot be read or written.
int runCatalogueTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace sahm
