// The command line of the game.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sahm::app {

struct Options {
    std::string dataDir;       // --data-dir: the private data folder
    std::string settingsFile;  // --settings: the player's settings over the shipped ones
    std::string database;      // --database: "local" or the address of a database server
    std::string screenshot;    // --screenshot: a PNG of the first drawn frame (and of F12)
    std::string script;        // --script: scripted input, see Script.h
    std::string scene = "Persistent";  // --scene: the scene loaded first
    int frames = 0;            // --frames: quit after this many frames; 0 = run until closed
    std::vector<std::string> overrides;  // key=value settings, in order
    bool help = false;
};

// Nothing, with the reason in `error`, when the command line is wrong.
std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error);

std::string usage();

}  // namespace sahm::app
