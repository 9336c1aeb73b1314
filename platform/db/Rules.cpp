#include "platform/db/Rules.h"

#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

namespace sahm::db {

namespace {

struct Value {
    enum class Kind { Null, Bool, Number, String, Auth };
    Kind kind = Kind::Null;
    bool flag = false;
    double number = 0;
    std::string text;  // a string, or the uid of auth
};

struct Scope {
    const std::optional<std::string>& uid;
    const std::map<std::string, std::string>& variables;
};

struct Expr {
    enum class Op { Literal, Auth, Variable, Member, Not, And, Or, Equal, NotEqual };
    Op op = Op::Literal;
    Value literal;
    std::string name;
    std::unique_ptr<Expr> left, right;

    // Nothing on an evaluation error (a member of null, an unbound variable);
    // a rule that errs grants nothing, as the hosted database does.
    std::optional<Value> eval(const Scope& scope) const {
        switch (op) {
            case Op::Literal: return literal;
            case Op::Auth: {
                Value v;
                if (scope.uid) {
                    v.kind = Value::Kind::Auth;
                    v.text = *scope.uid;
                }
                return v;
            }
            case Op::Variable: {
                auto it = scope.variables.find(name);
                if (it == scope.variables.end()) return std::nullopt;
                Value v;
                v.kind = Value::Kind::String;
                v.text = it->second;
                return v;
            }
            case Op::Member: {
                auto of = left->eval(scope);
                if (!of || of->kind != Value::Kind::Auth) return std::nullopt;
                Value v;
                if (name == "uid") {
                    v.kind = Value::Kind::String;
                    v.text = of->text;
                }
                return v;
            }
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
                if ((op == Op::And) != a->flag) return a;
                auto b = right->eval(scope);
                if (!b || b->kind != Value::Kind::Bool) return std::nullopt;
                return b;
            }
            case Op::Equal:
            case Op::NotEqual: {
                auto a = left->eval(scope);
                auto b = right->eval(scope);
                if (!a || !b) return std::nullopt;
                bool equal = a->kind == b->kind;
                if (equal) {
                    switch (a->kind) {
                        case Value::Kind::Null: break;
                        case Value::Kind::Bool: equal = a->flag == b->flag; break;
                        case Value::Kind::Number: equal = a->number == b->number; break;
                        case Value::Kind::String:
                        case Value::Kind::Auth: equal = a->text == b->text; break;
                    }
                }
                Value v;
                v.kind = Value::Kind::Bool;
                v.flag = (op == Op::Equal) == equal;
                return v;
            }
        }
        return std::nullopt;
    }
};

class ExpressionParser {
public:
    explicit ExpressionParser(std::string_view text) : text_(text) {}

    std::unique_ptr<Expr> parse(std::string& problem) {
        auto expr = parseOr();
        skipSpace();
        if (expr && pos_ != text_.size()) fail("unexpected \"" + std::string(text_.substr(pos_)) + "\"");
        if (!problem_.empty()) {
            problem = problem_;
            return nullptr;
        }
        return expr;
    }

private:
    void fail(std::string why) {
        if (problem_.empty()) problem_ = std::move(why);
    }
    void skipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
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
        auto left = parseAnd();
        while (left && take("||")) left = binary(Expr::Op::Or, std::move(left), need(parseAnd()));
        return problem_.empty() ? std::move(left) : nullptr;
    }
    std::unique_ptr<Expr> parseAnd() {
        auto left = parseEquality();
        while (left && take("&&")) left = binary(Expr::Op::And, std::move(left), need(parseEquality()));
        return problem_.empty() ? std::move(left) : nullptr;
    }
    std::unique_ptr<Expr> parseEquality() {
        auto left = parseUnary();
        while (left) {
            Expr::Op op;
            if (take("===") || take("==")) op = Expr::Op::Equal;
            else if (take("!==") || take("!=")) op = Expr::Op::NotEqual;
            else break;
            left = binary(op, std::move(left), need(parseUnary()));
        }
        return problem_.empty() ? std::move(left) : nullptr;
    }
    std::unique_ptr<Expr> parseUnary() {
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == '!' && text_.substr(pos_, 2) != "!=") {
            ++pos_;
            auto e = std::make_unique<Expr>();
            e->op = Expr::Op::Not;
            e->left = need(parseUnary());
            return problem_.empty() ? std::move(e) : nullptr;
        }
        return parsePrimary();
    }
    std::unique_ptr<Expr> need(std::unique_ptr<Expr> e) {
        if (!e) fail("an operand is missing");
        return e;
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
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t end = pos_;
            while (end < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[end])) || text_[end] == '.')) ++end;
            e->literal.kind = Value::Kind::Number;
            e->literal.number = std::stod(std::string(text_.substr(pos_, end - pos_)));
            pos_ = end;
            return e;
        }
        std::string word = identifier();
        if (word == "true" || word == "false") {
            e->literal.kind = Value::Kind::Bool;
            e->literal.flag = word == "true";
            return e;
        }
        if (word == "null") return e;
        if (word == "auth") {
            e->op = Expr::Op::Auth;
            while (take(".")) {
                std::string member = identifier();
                if (member.empty()) {
                    fail("a name is missing after '.'");
                    return nullptr;
                }
                auto m = std::make_unique<Expr>();
                m->op = Expr::Op::Member;
                m->name = member;
                m->left = std::move(e);
                e = std::move(m);
            }
            return e;
        }
        if (word.size() > 1 && word[0] == '$') {
            e->op = Expr::Op::Variable;
            e->name = word;
            return e;
        }
        fail(word.empty() ? "unexpected \"" + std::string(1, c) + "\"" : "\"" + word + "\" is not supported");
        return nullptr;
    }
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
    std::string problem_;
};

}  // namespace

struct Rules::Rule {
    std::shared_ptr<Expr> read, write;
    std::map<std::string, std::shared_ptr<Rule>> children;
    std::string variable;  // "$name" of the wildcard child, if any
    std::shared_ptr<Rule> wildcard;
};

namespace {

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
    auto parsed = ExpressionParser(value.get<std::string>()).parse(why);
    if (!parsed) {
        problem = where + ": " + why;
        return nullptr;
    }
    return std::shared_ptr<Expr>(std::move(parsed));
}

std::shared_ptr<Rules::Rule> buildRule(const nlohmann::json& object, const std::string& where, std::string& problem) {
    if (!object.is_object()) {
        problem = where + " must be an object";
        return nullptr;
    }
    auto rule = std::make_shared<Rules::Rule>();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        std::string here = where + "/" + key;
        if (key == ".read" || key == ".write") {
            auto expr = ruleExpression(it.value(), here, problem);
            if (!expr) return nullptr;
            (key == ".read" ? rule->read : rule->write) = std::move(expr);
        } else if (key == ".validate" || key == ".indexOn") {
            continue;
        } else if (!key.empty() && key[0] == '.') {
            problem = here + " is not a rule this server knows";
            return nullptr;
        } else if (key[0] == '$') {
            if (rule->wildcard) {
                problem = here + ": a node may have one $variable child only";
                return nullptr;
            }
            rule->variable = key;
            rule->wildcard = buildRule(it.value(), here, problem);
            if (!rule->wildcard) return nullptr;
        } else {
            auto child = buildRule(it.value(), here, problem);
            if (!child) return nullptr;
            rule->children[key] = std::move(child);
        }
    }
    return rule;
}

bool grants(const std::shared_ptr<Expr>& expr, const Scope& scope) {
    if (!expr) return false;
    auto v = expr->eval(scope);
    return v && v->kind == Value::Kind::Bool && v->flag;
}

}  // namespace

std::optional<Rules> Rules::parse(std::string_view text, std::string* problem) {
    std::string why;
    // Rules files in the hosted database's console may carry comments.
    auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false, true);
    if (json.is_discarded() || !json.is_object() || !json.contains("rules")) {
        why = "a rules file must be a JSON object with a \"rules\" object";
    } else {
        auto root = buildRule(json["rules"], "rules", why);
        if (root) {
            Rules rules;
            rules.root_ = std::move(root);
            return rules;
        }
    }
    if (problem) *problem = why;
    return std::nullopt;
}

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

bool Rules::canRead(const Path& path, const std::optional<std::string>& uid) const {
    return allows(path, uid, false);
}

bool Rules::canWrite(const Path& path, const std::optional<std::string>& uid) const {
    return allows(path, uid, true);
}

bool Rules::allows(const Path& path, const std::optional<std::string>& uid, bool write) const {
    std::map<std::string, std::string> variables;
    const Rule* rule = root_.get();
    for (size_t depth = 0; rule; ++depth) {
        Scope scope{uid, variables};
        if (grants(write ? rule->write : rule->read, scope)) return true;
        if (depth == path.size()) break;
        const std::string& key = path[depth];
        auto it = rule->children.find(key);
        if (it != rule->children.end()) {
            rule = it->second.get();
        } else if (rule->wildcard) {
            variables[rule->variable] = key;
            rule = rule->wildcard.get();
        } else {
            rule = nullptr;
        }
    }
    return false;
}

}  // namespace sahm::db
