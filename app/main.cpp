// The game on the desktop: options, settings, then the window and its frame loop.
#include "app/Options.h"
#include "app/Platform.h"
#include "app/Script.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"
#include "platform/ui/Layout.h"
#include "scenes/Scenes.h"

#include <iostream>
#include <malloc.h>
#include <string>
#include <vector>

using namespace sahm;

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // The start reads a few large texts (the tree, the catalogue) through
    // buffers of megabytes that are freed soon after. glibc would raise its
    // threshold past them at the first free and keep them in the heap for good;
    // a fixed one hands them back to the system.
    mallopt(M_MMAP_THRESHOLD, 256 << 10);
#endif
    std::string error;
    const auto options = app::parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "sahm: " << error << "\n\n" << app::usage();
        return 2;
    }
    if (options->help) {
        std::cout << app::usage();
        return 0;
    }

    std::vector<app::ScriptStep> script;
    if (!options->script.empty()) {
        const auto text = files::readFile(options->script);
        auto parsed = text ? app::parseScript(*text, error) : std::nullopt;
        if (!text) error = "cannot read it";
        if (!parsed) {
            std::cerr << "sahm: script " << options->script << ": " << error << "\n";
            return 2;
        }
        script = std::move(*parsed);
    }

    if (!options->dataDir.empty()) files::setDataFolder(options->dataDir);
    settings() = Settings::load(files::assetsFolder() + "/settings.json", options->settingsFile);
    for (const std::string& assignment : options->overrides)
        if (!settings().applyOverride(assignment)) {
            std::cerr << "sahm: the setting " << assignment.substr(0, assignment.find('='))
                      << " cannot take that value (see the log)\n";
            return 2;
        }
    if (!options->database.empty()) {
        settings().set("database", options->database);
        // The LAN sign-in finds its server at the same address.
        if (options->database != "local") settings().set("databaseUrl", options->database);
    }
    Log::info("data folder: " + files::dataFolder());
    files::removeLeftoverTemporaries(files::dataFolder());

    app::Platform platform(settings());
    if (!platform.ok()) return 1;
    InstalledHost installedHost(platform.host());
    int status = 0;
    {
        // The engine goes before the platform, so sounds played while objects
        // are torn down still find the sound device.
        Engine engine;
        ui::install(engine);
        registerScenes(engine);
        status = platform.run(engine, *options, script);
    }
    return status;
}
