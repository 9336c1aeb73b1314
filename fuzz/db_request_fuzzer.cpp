// sahm-db's reading of a request: the HTTP bytes, the target's path and query,
// the JSON body and the check of what it writes; then the write applied and the
// snapshot it would make read back, which must always load.
#include "FuzzSupport.h"

#include "server/Request.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

using namespace sahm;
namespace http = boost::beast::http;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    http::request_parser<http::string_body> parser;
    parser.header_limit(8u << 10);
    parser.body_limit(1u << 20);
    parser.eager(true);
    boost::beast::error_code ec;
    parser.put(boost::asio::buffer(data, size), ec);
    if (ec || !parser.is_done()) return 0;
    const auto& req = parser.get();
    server::Target target = server::parseTarget(std::string_view(req.target().data(), req.target().size()));
    if (!target.path) return 0;
    if (target.path->size() > db::maxDepth) {
        std::fprintf(stderr, "a path deeper than the tree was taken\n");
        std::abort();
    }
    auto value = db::parseJson(req.body());
    if (!value) return 0;
    bool merge = req.method() == http::verb::patch;
    std::vector<db::Path> targets;
    if (!server::checkWrite(*target.path, *value, merge, targets).empty()) return 0;

    db::Tree tree;
    if (merge) {
        std::vector<std::pair<db::Path, std::unique_ptr<db::Node>>> writes;
        for (auto it = value->begin(); it != value->end(); ++it) {
            writes.emplace_back(*db::Path::parse(it.key()), db::store(it.value()).node);
        }
        tree.update(*target.path, std::move(writes));
    } else {
        tree.set(*target.path, db::store(*value).node);
    }
    const std::string snapshot = db::text(&tree.root());
    std::string why;
    auto again = db::parseJson(snapshot, &why);
    if (!again || !db::store(*again).problem.empty()) {
        std::fprintf(stderr, "a write the server took makes a snapshot it cannot load (%s):\n%.300s\n", why.c_str(),
                     snapshot.c_str());
        std::abort();
    }
    return 0;
}
