// How a record is laid out when written as JSON text.
#pragma once

namespace sahm {

// Compact: no whitespace at all (the progress and account files, the database).
// Indented: two blanks per level, one member per line (the room history file).
// Both give the bytes nlohmann's dump() and dump(2) give for the same ordered object.
enum class JsonStyle { Compact, Indented };

}  // namespace sahm
