// The local database file, opened as the game opens it at start, and read for
// its first-level keys as the game does before seeding it.
#include "FuzzSupport.h"

#include "platform/db/LocalDatabase.h"
#include "storage/GameServices.h"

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
        // The same bytes, kept where opening cannot move them aside; no shipped
        // catalogue, so only the reading of the keys is tried.
        const std::string copy = fuzz::scratchFolder() + "/seeded.json";
        fuzz::writeScratch(copy, fuzz::text(data, size));
        seedLocalDatabase(*client, copy, fuzz::scratchFolder() + "/no-catalogue", 1);
    }
    return 0;
}
