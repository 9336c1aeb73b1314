// The access rules: a rules file parsed, then a read and a write judged with it
// on a small tree. Input: the rules text, a NUL, a path, a NUL, a written value.
#include "FuzzSupport.h"

#include "platform/db/Rules.h"
#include "platform/db/Tree.h"

using namespace sahm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    std::string_view input = fuzz::text(data, size);
    size_t first = input.find('\0');
    std::string_view rulesText = input.substr(0, first);
    std::string_view rest = first == std::string_view::npos ? std::string_view() : input.substr(first + 1);
    size_t second = rest.find('\0');
    std::string_view pathText = rest.substr(0, second);
    std::string_view valueText = second == std::string_view::npos ? std::string_view("1") : rest.substr(second + 1);

    auto rules = db::Rules::parse(rulesText);
    if (!rules) return 0;
    auto path = db::Path::parse(pathText);
    if (!path) return 0;
    static const auto tree = db::store(*db::parseJson(
        R"({"Lobby5":{"Rome":{"Game":{"roomInfo":{"Name":"Rome","playersCount":2}}}},"Error":{"a_1":{"Email":"a"}},)"
        R"("New_Data_Saved":{"uid-a":{"levelInfos":[1,2]}},"flag":true,"n":3})")).node;
    auto value = db::parseJson(valueText);
    auto written = value ? db::store(*value).node : nullptr;
    for (const std::optional<std::string>& uid : {std::optional<std::string>(), std::optional<std::string>("uid-a")}) {
        rules->canRead(*path, uid, tree.get());
        rules->canWrite(*path, uid, db::RuleData{tree.get(), {{*path, written.get()}}});
        if (!path->isRoot()) {
            // A merge of two children, as a PATCH makes.
            db::RuleData merged{tree.get(), {{path->child("a"), written.get()}, {path->child("b"), nullptr}}};
            rules->canWrite(path->child("a"), uid, merged);
        }
    }
    return 0;
}
