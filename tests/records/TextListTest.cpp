#include "records/Catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sahm;

TEST(TextList, changing_one_text_moves_the_ones_after_it_and_leaves_the_others_whole) {
    TextList texts{"RN", "QNA", "", "نص طويل بعض الشيء"};
    texts[1] = "QNAA longer than before";
    // The source is another element of the same list, so its text must arrive whole even if making
    // room for it moves the source.
    texts[2] = texts[3];
    texts[0] = "";
    EXPECT_EQ(texts, (std::vector<std::string>{"", "QNAA longer than before", "نص طويل بعض الشيء", "نص طويل بعض الشيء"}));
    // The size goes from 4 to 6, then 5, then 2, and ends at 3, so index 3 is the first that at()
    // must refuse.
    texts.resize(6, "KK");
    texts.pop_back();
    texts.resize(2);
    texts.push_back("B");
    EXPECT_EQ(texts, (std::vector<std::string>{"", "QNAA longer than before", "B"}));
    const std::string& asString = texts[1];
    EXPECT_EQ(asString, "QNAA longer than before");
    std::vector<std::string> copied = texts;
    EXPECT_EQ(TextList(copied), texts);
    EXPECT_THROW(texts.at(3), std::out_of_range);
}

TEST(TextList, a_grid_reads_and_writes_its_lists_as_string_arrays) {
    Chabaka grid;
    // The number 7 becomes an empty text in its place, and the Answer that is not a list reads as
    // an empty one.
    ASSERT_TRUE(fromJson(R"({"TypeCareau":["A",7,"QNB"],"Question":["سؤال \"مقتبس\""],"Answer":"not a list"})", grid));
    EXPECT_EQ(grid.TypeCareau, (std::vector<std::string>{"A", "", "QNB"}));
    EXPECT_EQ(grid.Question[0], "سؤال \"مقتبس\"");
    EXPECT_TRUE(grid.Answer.empty());
    EXPECT_NE(toJson(grid).find(R"("TypeCareau":["A","","QNB"],"CareauxToUse":[],"Question":["سؤال \"مقتبس\""])"),
              std::string::npos);
}
