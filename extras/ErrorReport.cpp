/*
 * Turns a question report into its JSON text and builds the key it is stored under, escaping the
 * player's name byte by byte.
 */
#include "extras/ErrorReport.h"

#include <nlohmann/json.hpp>

namespace sahm {

std::string errorJson(const Error& error) {
    nlohmann::ordered_json doc;
    doc["Email"] = error.Email;
    doc["Erreur"] = error.Erreur;
    doc["text"] = error.text;
    // Text that is not valid UTF-8 is stored with replacement characters
    // rather than losing the report.
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string errorReportKey(std::string_view userName, std::string_view erreur) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string key;
    for (char c : userName) {
        // Unsigned, because a negative char would pass the control-character test below and break
        // the hex lookup; bytes from 0x80 up are kept as they are.
        const auto byte = static_cast<unsigned char>(c);
        const bool refused = byte < 0x20 || byte == 0x7F || c == '.' || c == '$' || c == '#' || c == '[' ||
                             c == ']' || c == '/' || c == '%';
        if (!refused) {
            key += c;
            continue;
        }
        key += '%';
        // High half first: '.' is 0x2E, so "a.b" becomes "a%2Eb".
        key += kHex[byte >> 4];
        key += kHex[byte & 0xF];
    }
    key += '_';
    // Only the name is escaped; the question's identity goes in unchanged.
    key += erreur;
    return key;
}

}  // namespace sahm
