// The names of the game's own files, each spelled once: those of the data
// folder, and those shipped in a catalogue folder. Appended to a folder.
#pragma once

namespace sahm::dataFiles {

// In the data folder.
inline constexpr const char* kProgress = "/CharactersSaved2.json";
inline constexpr const char* kCatalogue = "/chabakaData.json";  // also the shipped catalogue's name
inline constexpr const char* kAccount = "/account_Path.json";
inline constexpr const char* kRoomHistory = "/Hystorica.json";

// Shipped beside the catalogue: the progress of a player who has played nothing.
inline constexpr const char* kBlankProgress = "/DataSavedFile.json";

}  // namespace sahm::dataFiles
