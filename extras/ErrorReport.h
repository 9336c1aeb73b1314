// A player's report of a wrong question: the Error record and the key it is stored under.
#pragma once

#include <string>
#include <string_view>

namespace sahm {

// Written to the database as JSON with the keys in this order.
struct Error {
    std::string Email;
    std::string Erreur;  // level "_" grid "_" question
    std::string text;    // the player's description, the question and its answer
};

std::string errorJson(const Error& error);

// The key of a report under "Error": the player's name, "_", then the
// question's identity ("Sara Lee_3_12_5"). The characters the database refuses
// in a key (. $ # [ ] / and control characters) are written as "%" and their
// two hexadecimal digits, and "%" itself as "%25", so an ordinary name keeps
// its form, no name can make the key address another node, and two names
// never share a key.
std::string errorReportKey(std::string_view userName, std::string_view erreur);

}  // namespace sahm
