// The local database file, opened as the game opens it at start, with the keys
// at its root that the seeding asks for.
#include "FuzzSupport.h"

#include "platform/db/LocalDatabase.h"

#include <filesystem>

using namespace sahm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string file = fuzz::scratchFolder() + "/database.json";
    std::error_code ec;
    std::filesystem::remove(file + ".broken", ec);
    fuzz::writeScratch(file, fuzz::text(data, size));
    {
        auto tree = db::LocalTree::open({file, std::nullopt});
        auto client = tree->connect();
        client->at("chabakaData").get([](const db::ReadResult&) {});
        tree->rootKeys();
    }
    return 0;
}
