// A fresh data folder per test, removed afterwards.
#pragma once

#include "platform/engine/Files.h"

#include <filesystem>
#include <random>
#include <string>

namespace sahm::test {

class TempFolder {
public:
    TempFolder() {
        std::random_device seed;
        path_ = (std::filesystem::temp_directory_path() / ("sahm-test-" + std::to_string(seed()) + std::to_string(seed())))
                    .string();
        std::filesystem::create_directories(path_);
        files::setDataFolder(path_);
    }
    ~TempFolder() {
        // A background write still under way would make the folder again.
        files::waitForWrites();
        files::setDataFolder({});
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace sahm::test
