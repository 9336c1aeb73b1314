/*
 * Decides whether a user may read or write a path, judged by a rules document in JSON.
 * Rules::parse checks the document once and builds a tree of Rule nodes whose conditions
 * ExpressionParser has turned into Expr trees. canRead and canWrite then put the data in a View
 * made for that one decision, and granted walks the rule tree down the path until a condition
 * grants. A write must afterwards pass valid too, which can still refuse what was granted.
 * Conditions are evaluated against a Scope, and one that errs yields nothing, which counts as a
 * refusal.
 */
#include "platform/db/Rules.h"

#include "platform/db/Tree.h"

#include <cctype>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

namespace sahm::db {

namespace {

// Rules come from a file the server's owner wrote, but a deep one must still
// not exhaust the stack while it is parsed.
constexpr int maxNesting = 64;

// What an expression evaluates to. `kind` says which of the other fields mean anything, and a
// Value left as constructed is null, which several branches of eval and call rely on when they
// return one untouched.
struct Value {
    enum class Kind { Null, Bool, Number, String, Auth, Snapshot };
    Kind kind = Kind::Null;
    bool flag = false;
    double number = 0;
    std::string text;  // a string, or the uid of auth
    // A snapshot: a node of the tree as it is, or (fresh) as the write leaves it.
    Path path;
    // Chooses the side of the View a snapshot is looked up in: after() when set, current() when
    // not. It travels with the copies that child() and parent() make, so a chain begun at newData
    // stays on the written side.
    bool fresh = false;
};

Value boolean(bool flag) {
    Value v;
    v.kind = Value::Kind::Bool;
    v.flag = flag;
    return v;
}

// The tree a rule sees, before and after the write it judges.
class View {
public:
    // Keeps a reference, so the RuleData must outlive the View.
    explicit View(const RuleData& data) : data_(data) {}

    bool writing() const { return writing_; }
    // Has to be set before a write is judged, since evaluation of newData gives an error as long
    // as this is false.
    void setWriting(bool writing) { writing_ = writing; }

    // An empty node is reported as null, like a missing one, so callers can test for existence by
    // the pointer alone.
    const Node* current(const Path& path) const {
        const Node* node = descend(data_.root, path);
        return node && !node->empty() ? node : nullptr;
    }

    // The node at `path` once all writes of the RuleData are applied, or null if nothing will be
    // there. There are three cases: a write covers the path, writes lie beneath it, or no write
    // touches it.
    const Node* after(const Path& path) const {
        bool above = false;
        // The first write containing the path settles the answer from its own value. The old tree
        // is not consulted, because the written value replaces whatever was there.
        for (const auto& w : data_.writes) {
            if (w.path.contains(path)) {
                const Node* node = descend(w.value, w.path.below(path));
                return node && !node->empty() ? node : nullptr;
            }
            if (path.contains(w.path)) above = true;
        }
        // Nothing written touches this path, so the present node is also the future one and no
        // copy is needed.
        if (!above) return current(path);
        // A node above what is written: made once, as it will be.
        auto& made = merged_[path.keys()];
        // Old node first, writes on top: in the other order the base would overwrite them. With
        // {a:1, b:2} at the path and 5 written to b below it, the merged tree holds {a:1, b:5}.
        if (!made) {
            made = std::make_unique<Tree>();
            if (const Node* base = current(path)) made->set(Path(), copy(base));
            for (const auto& w : data_.writes) {
                if (path.contains(w.path)) made->set(path.below(w.path), copy(w.value));
            }
        }
        // Points into a tree that merged_ owns, so it stays valid as long as the View does, even
        // when later lookups add more merged trees.
        return made->find(Path());
    }

private:
    const RuleData& data_;
    bool writing_ = false;
    // Filled from the const after(), hence mutable. Several conditions on the way down may ask for
    // the same ancestor, and the key list of its path lets them share one merged copy.
    mutable std::map<std::vector<std::string>, std::unique_ptr<Tree>> merged_;
};

// What a condition can see while it is evaluated. It holds references only, so it must not outlive
// the locals of the walk that built it; the walks make a new one for each node they judge.
struct Scope {
    const std::optional<std::string>& uid;
    const std::map<std::string, std::string>& variables;
    const Path& location;
    const View& view;
};

// A node of a parsed condition. Binary operators use `left` and `right`, Not uses `left` alone,
// and Member and Call keep the receiver in `left`. `name` holds the member, the method or the
// $variable.
struct Expr {
    enum class Op {
        Literal, Auth, Now, Variable, Data, NewData, Root, Member, Call,
        Not, And, Or, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual
    };
    Op op = Op::Literal;
    Value literal;
    std::string name;
    std::unique_ptr<Expr> left, right;
    std::vector<std::unique_ptr<Expr>> args;

    // Nothing on an evaluation error (a member of null, an unbound variable,
    // a method of the wrong kind of value); a rule that errs grants nothing,
    // as the hosted database does.
    std::optional<Value> eval(const Scope& scope) const {
        switch (op) {
            case Op::Literal: return literal;
            case Op::Auth: {
                Value v;
                // Without a signed-in user the value stays null, so `auth != null` is false and
                // `auth.uid` is an error, which refuses as well.
                if (scope.uid) {
                    v.kind = Value::Kind::Auth;
                    v.text = *scope.uid;
                }
                return v;
            }
            case Op::Now: {
                Value v;
                v.kind = Value::Kind::Number;
                // Milliseconds since the epoch by the clock of the machine that evaluates the
                // rule, read again for each `now` evaluated.
                v.number = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::system_clock::now().time_since_epoch())
                                                   .count());
                return v;
            }
            case Op::Variable: {
                // The stored name includes its `$`, as do the keys that step() binds. A variable
                // belonging to a deeper node is not bound yet and gives an error.
                auto it = scope.variables.find(name);
                if (it == scope.variables.end()) return std::nullopt;
                Value v;
                v.kind = Value::Kind::String;
                v.text = it->second;
                return v;
            }
            case Op::Data:
            case Op::NewData:
            case Op::Root: {
                // newData means nothing to a read.
                if (op == Op::NewData && !scope.view.writing()) return std::nullopt;
                Value v;
                // Only the location is recorded here. The tree is consulted when a method is
                // called on the snapshot, so `data` works for a path with nothing at it.
                v.kind = Value::Kind::Snapshot;
                v.path = op == Op::Root ? Path() : scope.location;
                v.fresh = op == Op::NewData;
                return v;
            }
            case Op::Member: {
                auto of = left->eval(scope);
                if (!of) return std::nullopt;
                if (of->kind == Value::Kind::Auth) {
                    // A member of auth other than uid is null, not an error.
                    Value v;
                    if (name == "uid") {
                        v.kind = Value::Kind::String;
                        v.text = of->text;
                    }
                    return v;
                }
                if (of->kind == Value::Kind::String && name == "length") {
                    Value v;
                    v.kind = Value::Kind::Number;
                    // Counts the bytes of the string, so a character that UTF-8 encodes in two
                    // bytes adds two.
                    v.number = static_cast<double>(of->text.size());
                    return v;
                }
                return std::nullopt;
            }
            case Op::Call: return call(scope);
            case Op::Not: {
                auto v = left->eval(scope);
                if (!v || v->kind != Value::Kind::Bool) return std::nullopt;
                v->flag = !v->flag;
                return v;
            }
            case Op::And:
            case Op::Or: {
                auto a = left->eval(scope);
                if (!a || a->kind != Value::Kind::Bool) return std::nullopt;
                // Short circuit for both operators: a false left settles And, a true left settles
                // Or. `auth != null && auth.uid == 'x'` therefore never reaches auth.uid without a
                // user. An error on the left is different: it fails the whole expression, even an
                // Or whose right side is true.
                if ((op == Op::And) != a->flag) return a;
                auto b = right->eval(scope);
                if (!b || b->kind != Value::Kind::Bool) return std::nullopt;
                return b;
            }
            case Op::Equal:
            case Op::NotEqual: {
                auto a = left->eval(scope);
                auto b = right->eval(scope);
                // Snapshots cannot be compared, only what val() takes out of them. Both sides are
                // evaluated first, so an error on either one makes the comparison an error.
                if (!a || !b || a->kind == Value::Kind::Snapshot || b->kind == Value::Kind::Snapshot) return std::nullopt;
                // Different kinds are unequal without being an error: `1 == '1'` is false and
                // `auth != null` is true for a signed-in user. Two nulls are equal, as the switch
                // leaves the result alone.
                bool equal = a->kind == b->kind;
                if (equal) {
                    switch (a->kind) {
                        case Value::Kind::Null:
                        case Value::Kind::Snapshot: break;
                        case Value::Kind::Bool: equal = a->flag == b->flag; break;
                        case Value::Kind::Number: equal = a->number == b->number; break;
                        case Value::Kind::String:
                        case Value::Kind::Auth: equal = a->text == b->text; break;
                    }
                }
                // Turns the result round for NotEqual: with equal values it computes false ==
                // true, which is false.
                return boolean((op == Op::Equal) == equal);
            }
            case Op::Less:
            case Op::LessEqual:
            case Op::Greater:
            case Op::GreaterEqual: {
                auto a = left->eval(scope);
                auto b = right->eval(scope);
                // Stricter than equality: ordering values of different kinds is an error, so a
                // missing number, which val() gives as null, makes `data.val() < 5` refuse.
                if (!a || !b || a->kind != b->kind) return std::nullopt;
                int order = 0;
                if (a->kind == Value::Kind::Number) {
                    order = a->number < b->number ? -1 : a->number > b->number ? 1 : 0;
                } else if (a->kind == Value::Kind::String) {
                    // Strings are ordered byte by byte and not by numeric value, so '10' comes
                    // before '9'.
                    order = a->text.compare(b->text);
                } else {
                    return std::nullopt;
                }
                switch (op) {
                    case Op::Less: return boolean(order < 0);
                    case Op::LessEqual: return boolean(order <= 0);
                    case Op::Greater: return boolean(order > 0);
                    default: return boolean(order >= 0);
                }
            }
        }
        return std::nullopt;
    }

private:
    // Evaluates the receiver, then the arguments from left to right, and errs as soon as one of
    // them does. What `name` means depends on the kind of the receiver: strings have three methods
    // and snapshots have the rest.
    std::optional<Value> call(const Scope& scope) const {
        auto of = left->eval(scope);
        if (!of) return std::nullopt;
        std::vector<Value> values;
        for (const auto& arg : args) {
            auto v = arg->eval(scope);
            if (!v) return std::nullopt;
            values.push_back(std::move(*v));
        }
        // The one shape of arguments that methods with a parameter accept: exactly one string.
        // Anything else gives null, which the callers turn into an error.
        auto stringArg = [&]() -> const std::string* {
            return values.size() == 1 && values[0].kind == Value::Kind::String ? &values[0].text : nullptr;
        };
        if (of->kind == Value::Kind::String) {
            const std::string* s = stringArg();
            if (!s) return std::nullopt;
            const std::string& t = of->text;
            if (name == "contains") return boolean(t.find(*s) != std::string::npos);
            if (name == "beginsWith") return boolean(t.compare(0, s->size(), *s) == 0);
            if (name == "endsWith") return boolean(t.size() >= s->size() && t.compare(t.size() - s->size(), s->size(), *s) == 0);
            return std::nullopt;
        }
        if (of->kind != Value::Kind::Snapshot) return std::nullopt;
        // Null when nothing is there, which is not an error in itself: exists() and the type tests
        // answer false, and val() answers null.
        const Node* node = of->fresh ? scope.view.after(of->path) : scope.view.current(of->path);
        if (name == "child" || name == "hasChild") {
            const std::string* s = stringArg();
            std::optional<Path> rel = s ? Path::parse(*s) : std::nullopt;
            if (!rel) return std::nullopt;
            // Copying the receiver keeps its kind and `fresh`; only the path changes. A child that
            // does not exist still gives a usable snapshot.
            Value v = *of;
            v.path = of->path.joined(*rel);
            if (name == "child") return v;
            const Node* child = of->fresh ? scope.view.after(v.path) : scope.view.current(v.path);
            return boolean(child != nullptr);
        }
        // The remaining methods take no arguments. The parser does not check this, so
        // `data.exists('x')` loads and then errs whenever it is evaluated.
        if (!values.empty()) return std::nullopt;
        if (name == "parent") {
            // The root has no parent, so asking for it is an error and not a null snapshot.
            if (of->path.isRoot()) return std::nullopt;
            Value v = *of;
            v.path = of->path.parent();
            return v;
        }
        if (name == "exists") return boolean(node != nullptr);
        if (name == "hasChildren") return boolean(node && node->isParent());
        // Only a leaf is loaded, so a node with children fails all three type tests and makes
        // val() an error.
        const Json leafValue = node && !node->isParent() ? load(node) : Json();
        const Json* leaf = node && !node->isParent() ? &leafValue : nullptr;
        if (name == "isString") return boolean(leaf && leaf->is_string());
        if (name == "isNumber") return boolean(leaf && leaf->is_number());
        if (name == "isBoolean") return boolean(leaf && leaf->is_boolean());
        if (name == "val") {
            Value v;
            if (!node) return v;
            if (!leaf) return std::nullopt;  // an object: nothing a rule can compare
            if (leaf->is_string()) {
                v.kind = Value::Kind::String;
                v.text = leaf->get<std::string>();
            } else if (leaf->is_boolean()) {
                v.kind = Value::Kind::Bool;
                v.flag = leaf->get<bool>();
            } else if (leaf->is_number()) {
                v.kind = Value::Kind::Number;
                v.number = leaf->get<double>();
            }
            return v;
        }
        return std::nullopt;
    }
};

// Recursive descent with one method per level of precedence, loosest first: ||, &&, equality,
// ordering, !, member chains, operands. `1 < 2 && true` becomes And(Less(1, 2), true). It only
// views the text, which must outlive the parser, while the Expr tree copies what it needs.
class ExpressionParser {
public:
    explicit ExpressionParser(std::string_view text) : text_(text) {}

    std::unique_ptr<Expr> parse(std::string& problem) {
        auto expr = parseOr();
        skipSpace();
        // Whatever remains after a complete expression is an error. Without this check `true
        // false` would load as plain true.
        if (expr && pos_ != text_.size()) fail("unexpected \"" + std::string(text_.substr(pos_)) + "\"");
        if (!problem_.empty()) {
            problem = problem_;
            return nullptr;
        }
        return expr;
    }

private:
    void fail(std::string why) {
        // The first problem is kept, since it is nearest the cause; failures reported while the
        // recursion unwinds must not replace it.
        if (problem_.empty()) problem_ = std::move(why);
    }
    void skipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    // Skips white space, then consumes the token only if it matches, so a failed attempt costs
    // nothing but the spaces. Where one token begins another, callers must try the longer one
    // first.
    bool take(std::string_view token) {
        skipSpace();
        if (text_.substr(pos_, token.size()) != token) return false;
        pos_ += token.size();
        return true;
    }
    static std::unique_ptr<Expr> binary(Expr::Op op, std::unique_ptr<Expr> a, std::unique_ptr<Expr> b) {
        auto e = std::make_unique<Expr>();
        e->op = op;
        e->left = std::move(a);
        e->right = std::move(b);
        return e;
    }

    std::unique_ptr<Expr> parseOr() {
        // Parentheses and method arguments come back through here, so the count bounds the
        // recursion. The outermost expression counts as one: 63 nested parentheses are accepted
        // and a 64th is refused.
        if (++depth_ > maxNesting) {
            fail("the expression is nested too deeply");
            return nullptr;
        }
        auto left = parseAnd();
        while (left && take("||")) left = binary(Expr::Op::Or, std::move(left), need(parseAnd()));
        // The early returns on failure leave the count raised. That has no effect, because a
        // recorded problem already makes parse() return null.
        --depth_;
        return problem_.empty() ? std::move(left) : nullptr;
    }
    std::unique_ptr<Expr> parseAnd() {
        auto left = parseEquality();
        while (left && take("&&")) left = binary(Expr::Op::And, std::move(left), need(parseEquality()));
        return problem_.empty() ? std::move(left) : nullptr;
    }
    std::unique_ptr<Expr> parseEquality() {
        auto left = parseRelation();
        while (left) {
            Expr::Op op;
            // `===` and `==` mean the same, but the longer must be tried first, or its last `=`
            // would be left over as a bad operand. The loop groups to the left: a == b == c is (a
            // == b) == c.
            if (take("===") || take("==")) op = Expr::Op::Equal;
            else if (take("!==") || take("!=")) op = Expr::Op::NotEqual;
            else break;
            left = binary(op, std::move(left), need(parseRelation()));
        }
        return problem_.empty() ? std::move(left) : nullptr;
    }
    std::unique_ptr<Expr> parseRelation() {
        auto left = parseUnary();
        while (left) {
            Expr::Op op;
            // `<=` has to come before `<`; otherwise `a <= 5` would be read as `a <` followed by
            // the operand `= 5`.
            if (take("<=")) op = Expr::Op::LessEqual;
            else if (take(">=")) op = Expr::Op::GreaterEqual;
            else if (take("<")) op = Expr::Op::Less;
            else if (take(">")) op = Expr::Op::Greater;
            else break;
            left = binary(op, std::move(left), need(parseUnary()));
        }
        return problem_.empty() ? std::move(left) : nullptr;
    }
    std::unique_ptr<Expr> parseUnary() {
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == '!' && text_.substr(pos_, 2) != "!=") {
            // A row of `!` recurses without passing through parseOr, so it has to count towards
            // the same limit itself.
            if (++depth_ > maxNesting) {
                fail("the expression is nested too deeply");
                return nullptr;
            }
            ++pos_;
            auto e = std::make_unique<Expr>();
            e->op = Expr::Op::Not;
            e->left = need(parseUnary());
            --depth_;
            return problem_.empty() ? std::move(e) : nullptr;
        }
        return parsePostfix();
    }
    // Passes an operand through and makes sure a missing one is recorded as a problem, so that no
    // tree with a null operand leaves the parser. A more exact message recorded earlier wins.
    std::unique_ptr<Expr> need(std::unique_ptr<Expr> e) {
        if (!e) fail("an operand is missing");
        return e;
    }
    // member and method chains: auth.uid, data.child('x').exists(), newData.val().length
    std::unique_ptr<Expr> parsePostfix() {
        auto e = parsePrimary();
        // Each turn wraps what has been read so far as the receiver of the next member:
        // `data.child('x').exists()` ends as Call exists over Call child over Data.
        while (e && take(".")) {
            std::string member = identifier();
            if (member.empty() || member[0] == '$') {
                fail("a name is missing after '.'");
                return nullptr;
            }
            auto m = std::make_unique<Expr>();
            m->op = Expr::Op::Member;
            m->name = member;
            m->left = std::move(e);
            if (take("(")) {
                m->op = Expr::Op::Call;
                if (!take(")")) {
                    do {
                        m->args.push_back(need(parseOr()));
                        if (!problem_.empty()) return nullptr;
                    } while (take(","));
                    if (!take(")")) {
                        fail("a ')' is missing");
                        return nullptr;
                    }
                }
                // An unknown method is refused while the rules load. A member without parentheses
                // is not checked here, so an unknown one loads and errs, or gives null on auth,
                // when evaluated.
                if (!knownMethod(member)) {
                    fail("\"" + member + "()\" is not supported");
                    return nullptr;
                }
            }
            e = std::move(m);
        }
        return problem_.empty() ? std::move(e) : nullptr;
    }
    static bool knownMethod(const std::string& name) {
        for (const char* known : {"child", "parent", "exists", "val", "hasChild", "hasChildren", "isString",
                                  "isNumber", "isBoolean", "contains", "beginsWith", "endsWith"}) {
            if (name == known) return true;
        }
        return false;
    }
    std::unique_ptr<Expr> parsePrimary() {
        skipSpace();
        if (pos_ >= text_.size()) {
            fail("the expression ends early");
            return nullptr;
        }
        char c = text_[pos_];
        if (c == '(') {
            ++pos_;
            auto inner = parseOr();
            if (!take(")")) fail("a ')' is missing");
            return problem_.empty() ? std::move(inner) : nullptr;
        }
        auto e = std::make_unique<Expr>();
        if (c == '\'' || c == '"') {
            // There are no escapes: the string runs to the next quote of the same sort, and may
            // contain the other sort freely.
            size_t end = text_.find(c, pos_ + 1);
            if (end == std::string_view::npos) {
                fail("a string is not closed");
                return nullptr;
            }
            e->literal.kind = Value::Kind::String;
            e->literal.text = std::string(text_.substr(pos_ + 1, end - pos_ - 1));
            pos_ = end + 1;
            return e;
        }
        // Digits with at most one point; there is no sign or exponent, so `-1` is refused as an
        // unexpected "-".
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t end = pos_;
            bool point = false;
            while (end < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[end])) || (text_[end] == '.' && !point))) {
                point = point || text_[end] == '.';
                ++end;
            }
            std::string digits(text_.substr(pos_, end - pos_));
            if (digits.back() == '.') {
                fail("a number ends in '.'");
                return nullptr;
            }
            e->literal.kind = Value::Kind::Number;
            e->literal.number = std::strtod(digits.c_str(), nullptr);
            pos_ = end;
            return e;
        }
        std::string word = identifier();
        if (word == "true" || word == "false") {
            e->literal.kind = Value::Kind::Bool;
            e->literal.flag = word == "true";
            return e;
        }
        // A new Expr is already a literal null, so nothing needs to be set.
        if (word == "null") return e;
        static const std::map<std::string, Expr::Op, std::less<>> names = {
            {"auth", Expr::Op::Auth}, {"now", Expr::Op::Now}, {"data", Expr::Op::Data},
            {"newData", Expr::Op::NewData}, {"root", Expr::Op::Root}};
        if (auto it = names.find(word); it != names.end()) {
            e->op = it->second;
            return e;
        }
        // A lone `$` is not a variable and falls through to the error below.
        if (word.size() > 1 && word[0] == '$') {
            e->op = Expr::Op::Variable;
            e->name = word;
            return e;
        }
        fail(word.empty() ? "unexpected \"" + std::string(1, c) + "\"" : "\"" + word + "\" is not supported");
        return nullptr;
    }
    // Reads letters, digits and `_`, with `$` allowed only in first place. Returns an empty string
    // when no name starts here, which callers must check.
    std::string identifier() {
        skipSpace();
        size_t start = pos_;
        while (pos_ < text_.size()) {
            unsigned char ch = static_cast<unsigned char>(text_[pos_]);
            if (!(std::isalnum(ch) || ch == '_' || (ch == '$' && pos_ == start))) break;
            ++pos_;
        }
        return std::string(text_.substr(start, pos_ - start));
    }

    std::string_view text_;
    size_t pos_ = 0;
    int depth_ = 0;
    std::string problem_;
};

}  // namespace

// The rules for one node of the data tree. A missing read or write grants nothing, while a missing
// validate demands nothing, which is why validate is tested for presence before grants() sees it.
struct Rules::Rule {
    std::shared_ptr<Expr> read, write, validate;
    std::map<std::string, std::shared_ptr<Rule>> children;
    std::string variable;  // "$name" of the wildcard child, if any
    std::shared_ptr<Rule> wildcard;
};

namespace {

// Turns a rule's JSON value into an expression; a JSON true or false becomes a literal. Null means
// failure, with `problem` set to the place and the cause.
std::shared_ptr<Expr> ruleExpression(const nlohmann::json& value, const std::string& where, std::string& problem) {
    auto e = std::make_shared<Expr>();
    if (value.is_boolean()) {
        e->literal.kind = Value::Kind::Bool;
        e->literal.flag = value.get<bool>();
        return e;
    }
    if (!value.is_string()) {
        problem = where + " must be true, false or an expression";
        return nullptr;
    }
    std::string why;
    // The temporary string lives until the end of this statement, long enough for the parser that
    // views it.
    auto parsed = ExpressionParser(value.get<std::string>()).parse(why);
    if (!parsed) {
        problem = where + ": " + why;
        return nullptr;
    }
    return std::shared_ptr<Expr>(std::move(parsed));
}

// Builds the rule for one node and, by recursion, for its children. The first mistake anywhere
// gives up the whole tree, so a document is never half loaded. `where` grows with the path, giving
// messages such as "rules/rooms/$id/.read: a string is not closed".
std::shared_ptr<Rules::Rule> buildRule(const nlohmann::json& object, const std::string& where, std::string& problem,
                                       size_t depth) {
    if (!object.is_object()) {
        problem = where + " must be an object";
        return nullptr;
    }
    // Stops the recursion, and with it the stack, from growing beyond maxDepth levels below the
    // root.
    if (depth > maxDepth) {
        problem = where + " lies deeper than any node can";
        return nullptr;
    }
    auto rule = std::make_shared<Rules::Rule>();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        std::string here = where + "/" + key;
        if (key == ".read" || key == ".write" || key == ".validate") {
            auto expr = ruleExpression(it.value(), here, problem);
            if (!expr) return nullptr;
            (key == ".read" ? rule->read : key == ".write" ? rule->write : rule->validate) = std::move(expr);
        } else if (key == ".indexOn") {
            continue;
        } else if (!key.empty() && key[0] == '.') {
            // Any other dotted key is refused, so a misspelt `.read` fails the load instead of
            // quietly having no effect.
            problem = here + " is not a rule this server knows";
            return nullptr;
        } else if (!key.empty() && key[0] == '$') {
            // A second wildcard would leave it open which of the two governs a key, so it is
            // refused.
            if (rule->wildcard) {
                problem = here + ": a node may have one $variable child only";
                return nullptr;
            }
            rule->variable = key;
            rule->wildcard = buildRule(it.value(), here, problem, depth + 1);
            if (!rule->wildcard) return nullptr;
        } else {
            auto child = buildRule(it.value(), here, problem, depth + 1);
            if (!child) return nullptr;
            rule->children[key] = std::move(child);
        }
    }
    return rule;
}

// True only for a condition that evaluates to the boolean true. A missing rule, an error, null, a
// number or a string all refuse.
bool grants(const std::shared_ptr<Expr>& expr, const Scope& scope) {
    if (!expr) return false;
    auto v = expr->eval(scope);
    return v && v->kind == Value::Kind::Bool && v->flag;
}

// The rule that governs `key` below `rule`, binding its $variable.
const Rules::Rule* step(const Rules::Rule* rule, const std::string& key, std::map<std::string, std::string>& variables) {
    auto it = rule->children.find(key);
    // A child named literally beats the wildcard completely: with both `lobby` and `$room`
    // present, the rules under `$room` are not consulted for `lobby`, not even for deeper paths,
    // and no variable is bound.
    if (it != rule->children.end()) return it->second.get();
    if (!rule->wildcard) return nullptr;
    variables[rule->variable] = key;
    return rule->wildcard.get();
}

enum class Access { Read, Write };

// Walks the rules down `path`; true when a .read or .write on the way grants.
bool granted(const Rules::Rule* rule, const Path& path, const std::optional<std::string>& uid, const View& view,
             Access access) {
    std::map<std::string, std::string> variables;
    for (size_t depth = 0; rule; ++depth) {
        // Conditions run at the node they are attached to, not at the requested path. For rooms/a
        // the walk judges the root, then rooms, then a, and `data` means that node each time.
        Path location = path.prefix(depth);
        Scope scope{uid, variables, location, view};
        // One grant is enough and covers everything beneath it, so a false further down cannot
        // take it back.
        if (grants(access == Access::Write ? rule->write : rule->read, scope)) return true;
        // Rules below the requested path are not asked, and path[depth] would be out of range.
        if (depth == path.size()) break;
        rule = step(rule, path[depth], variables);
    }
    return false;
}

// Every .validate inside the written value, below `rule` at `location`.
bool validBelow(const Rules::Rule* rule, const Path& location, const Node* node, const std::optional<std::string>& uid,
                std::map<std::string, std::string> variables, const View& view) {
    // Removing data needs no validation at or below the removed node.
    if (!node) return true;
    if (rule->validate && !grants(rule->validate, Scope{uid, variables, location, view})) return false;
    // Goes through the children that exist in the new data, not those the rules name. A .validate
    // on an absent child is not run, so a required child must be demanded by its parent, as in
    // newData.hasChild('name').
    for (size_t i = 0; i < node->childCount(); ++i) {
        std::string key(node->keyAt(i));
        // Each child binds variables in its own copy, so that one sibling's key does not show up
        // in another's rules.
        auto bound = variables;
        const Rules::Rule* next = step(rule, key, bound);
        if (next && !validBelow(next, location.child(key), &node->childAt(i), uid, std::move(bound), view)) return false;
    }
    return true;
}

// Unlike granted(), every .validate met must pass: first those of the ancestors that still hold
// data, then those inside the written value. Siblings of the path are not visited, and where the
// rules end nothing more is demanded.
bool valid(const Rules::Rule* rule, const Path& path, const std::optional<std::string>& uid, const View& view) {
    std::map<std::string, std::string> variables;
    for (size_t depth = 0; rule; ++depth) {
        Path location = path.prefix(depth);
        // The path itself is left to validBelow, which runs its .validate and then descends.
        if (depth == path.size()) return validBelow(rule, location, view.after(location), uid, variables, view);
        // Validation never runs on data that is being removed.
        if (rule->validate && view.after(location) && !grants(rule->validate, Scope{uid, variables, location, view})) {
            return false;
        }
        rule = step(rule, path[depth], variables);
    }
    return true;
}

}  // namespace

// Gives the rules, or nothing with the reason in `problem` when the caller passed one. `problem`
// is not touched on success.
std::optional<Rules> Rules::parse(std::string_view text, std::string* problem) {
    std::string why;
    // Rules files in the hosted database's console may carry comments.
    auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false, true);
    // Malformed JSON yields a discarded value here and not an exception, so this test has to come
    // before the lookup of "rules". Other top-level keys are ignored.
    if (json.is_discarded() || !json.is_object() || !json.contains("rules")) {
        why = "a rules file must be a JSON object with a \"rules\" object";
    } else {
        auto root = buildRule(json["rules"], "rules", why, 0);
        if (root) {
            Rules rules;
            rules.root_ = std::move(root);
            return rules;
        }
    }
    if (problem) *problem = why;
    return std::nullopt;
}

// Grants at the root, which the walk reaches first, so every path is open to everyone, signed in
// or not. Without a .validate or any children, writes have nothing more to pass. Read and write
// share one expression.
Rules Rules::openAccess() {
    auto rule = std::make_shared<Rule>();
    auto yes = std::make_shared<Expr>();
    yes->literal.kind = Value::Kind::Bool;
    yes->literal.flag = true;
    rule->read = yes;
    rule->write = yes;
    Rules rules;
    rules.root_ = std::move(rule);
    return rules;
}

bool Rules::canRead(const Path& path, const std::optional<std::string>& uid, const Node* root) const {
    // No writes are listed and the View is not set to writing, so a read rule that evaluates
    // newData errs and refuses.
    RuleData data{root, {}};
    View view(data);
    return granted(root_.get(), path, uid, view, Access::Read);
}

// Judges `path` alone. The other writes in `data` are visible through newData, but their own paths
// are not checked, so a write to several paths needs a call for each.
bool Rules::canWrite(const Path& path, const std::optional<std::string>& uid, const RuleData& data) const {
    View view(data);
    view.setWriting(true);
    return granted(root_.get(), path, uid, view, Access::Write) && valid(root_.get(), path, uid, view);
}

bool Rules::canRead(const Path& path, const std::optional<std::string>& uid) const {
    return canRead(path, uid, nullptr);
}

bool Rules::canWrite(const Path& path, const std::optional<std::string>& uid) const {
    // Without a real value, the rules are judged as if `true` were being written at the path, so
    // conditions on newData see a boolean there. It is static because RuleData refers to it by
    // pointer.
    static const Node created = Node::boolean(true);
    return canWrite(path, uid, RuleData{nullptr, {{path, &created}}});
}

}  // namespace sahm::db
