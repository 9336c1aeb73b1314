// The player's name as the account keeps it: at most two words, each capitalised.
#pragma once

#include <string>
#include <string_view>

namespace sahm {

// "sara LEE jones" gives "Sara Lee", "OMAR" gives "Omar"; Arabic letters, having
// no case, come through unchanged. Runs of blanks count as one and blanks at the
// ends are dropped, so no word is ever empty. A name with no word at all takes the
// part of `email` before the '@': an account without a name would count as signed out.
std::string normalizeDisplayName(std::string_view name, std::string_view email);

}  // namespace sahm
