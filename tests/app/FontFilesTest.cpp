#include "app/FontFiles.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sahm;
using namespace sahm::app;

namespace {

Settings withFonts(const char* table) {
    Settings settings;
    settings.merge(std::string("{\"fonts\": ") + table + "}", "test");
    return settings;
}

}  // namespace

TEST(FontFiles, a_font_is_found_in_the_settings_table_else_among_the_system_fonts) {
    const Settings settings = withFonts(R"({"default": "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
                                            "Amiri": "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf",
                                            "KacstOne": "/nowhere/KacstOne.ttf"})");
    FontFiles fonts(settings);
    LogCapture log;
    EXPECT_EQ(fonts.fileFor("Amiri"), "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf");
    EXPECT_EQ(fonts.fileFor(""), "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf");
    // Not in the table: fontconfig knows the family.
    EXPECT_EQ(fonts.fileFor("Noto Sans Arabic"), "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf");
    // Listed with a file that is gone: said so, then found on the system all the same.
    EXPECT_EQ(std::filesystem::path(fonts.fileFor("KacstOne")).parent_path(), "/usr/share/fonts/truetype/kacst-one");
    EXPECT_TRUE(log.contains("the file /nowhere/KacstOne.ttf of font \"KacstOne\" is missing"));
}

TEST(FontFiles, an_unknown_font_falls_back_to_dejavu_sans_with_one_line_in_the_log) {
    const Settings settings = withFonts("{}");
    FontFiles fonts(settings);
    LogCapture log;
    for (const std::string name : {"NoSuchFont", "NoSuchFont", "Amiri-Bold:weight=200", "x; touch /tmp/sahm-font"}) {
        EXPECT_EQ(fonts.fileFor(name), FontFiles::fallbackFile()) << name;
    }
    EXPECT_EQ(log.count("no font \"NoSuchFont\""), 1u);
    // A name is never read as a pattern with a size or a property, nor run as a command.
    EXPECT_TRUE(log.contains("no font \"Amiri-Bold:weight=200\""));
    EXPECT_FALSE(std::filesystem::exists("/tmp/sahm-font"));
    EXPECT_EQ(systemFontFile("Nope"), "");
}
