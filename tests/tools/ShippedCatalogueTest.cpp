#include "platform/engine/Files.h"
#include "records/Catalogue.h"
#include "records/Progress.h"
#include "tools/catalogue/BlankProgress.h"
#include "tools/catalogue/CatalogueTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace sahm;

// Every catalogue the game ships must be clean, and its blank progress template
// must be exactly what the tool makes for it, so the two never drift apart.
TEST(ShippedCatalogues, validate_clean_and_match_their_blank_progress) {
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(files::assetsFolder())) {
        std::string catalogue = entry.path().string() + "/chabakaData.json";
        if (!entry.is_directory() || !files::exists(catalogue)) continue;
        ++checked;
        std::ostringstream out, err;
        EXPECT_EQ(runCatalogueTool({"validate", catalogue}, out, err), 0) << catalogue << "\n" << out.str() << err.str();

        ChabakaData data;
        ASSERT_TRUE(fromJson(*files::readFile(catalogue), data)) << catalogue;
        EXPECT_GE(data.level.size(), 7u) << catalogue;
        // A catalogue the game plays from carries its template; one kept only
        // to seed a server (hosted/) needs none.
        if (auto blank = files::readFile(entry.path().string() + "/DataSavedFile.json"))
            EXPECT_EQ(*blank, toJson(blankProgress(data, 101))) << catalogue;
        else
            EXPECT_EQ(entry.path().filename(), "hosted") << "no DataSavedFile.json beside " << catalogue;
    }
    EXPECT_GT(checked, 0) << "no catalogue found under " << files::assetsFolder();
}
