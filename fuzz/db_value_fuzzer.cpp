// A value as the database client takes it from a server's answer or event
// stream: parsed, made into nodes by the storage rules, read back and written.
#include "FuzzSupport.h"

#include "platform/db/Tree.h"

using namespace sahm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    auto value = db::parseJson(fuzz::text(data, size));
    if (!value) return 0;
    db::Stored stored = db::store(*value);
    if (!stored.node) return 0;
    db::text(stored.node.get());
    db::version(stored.node.get());
    db::copy(stored.node.get());
    db::dump(db::load(stored.node.get()));
    return 0;
}
