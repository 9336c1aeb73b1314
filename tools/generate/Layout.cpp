/*
 * Draws random board shapes and turns them into layouts in which every word run has a question and
 * an arrow. ShapeMaker keeps cutting runs with clue cells until the remaining ones suit the word
 * list. Cluer then searches for a clue cell beside each run, an order for the questions in each
 * cell, and a cell code that exists for each first letter. Either stage can fail, and makeLayout
 * then starts over with a new shape.
 */
#include "tools/generate/Layout.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "records/CellCodes.h"

namespace sahm::generate {

namespace {

// The arrows and two-arrow codes that exist, read from the cell-code table so the
// generator can never write a code the board would draw as a plain cell.
int geometryKey(int clueDx, int clueDy, int runDx, int runDy, int question) {
    // Each direction part lies in -1 to 1 and becomes a base-3 digit; the question number, 0 to 3
    // with 0 for no digit, is the last place in base 4. A clue to the left of a run going across,
    // question 2, is (-1, 0, 1, 0, 2) and gives 16 * 4 + 2 = 66.
    return ((((clueDx + 1) * 3 + clueDy + 1) * 3 + runDx + 1) * 3 + runDy + 1) * 4 + question;
}

int geometryKey(const ArrowGeometry& g) { return geometryKey(g.clueDx, g.clueDy, g.runDx, g.runDy, g.question); }

// Lookup from arrow geometry to code, the reverse of what the cell-code functions offer.
struct CodeTable {
    std::map<int, std::string> single;                 // arrow geometry -> code
    std::map<std::pair<int, int>, std::string> pairs;  // two geometries, smaller key first -> code
    std::set<int> shapeExists;                  // geometry without its digit -> some arrow draws it

    // All 80 spellings of first letter, bend and digit are tried, and a name stays only if it has
    // a geometry and draws exactly one arrow. Pairs are then built from the surviving names, in
    // both orders.
    CodeTable() {
        std::vector<std::string> names;
        for (const char* first : {"L", "R", "D", "U"})
            for (const char* bend : {"", "L", "R", "D", "U"})
                for (const char* digit : {"", "1", "2", "3"}) {
                    const std::string name = std::string(first) + bend + digit;
                    const auto geometry = arrowGeometry(name);
                    const auto drawn = arrowsOfCode(name);
                    if (!geometry || drawn.size() != 1) continue;
                    names.push_back(name);
                    single.emplace(geometryKey(*geometry), name);
                    // Stored with question 0 whatever the digit, so optionsOf can ask whether an
                    // arrow of this form exists before any question has its number.
                    shapeExists.insert(geometryKey(geometry->clueDx, geometry->clueDy, geometry->runDx,
                                                geometry->runDy, 0));
                }
        for (const auto& a : names)
            for (const auto& b : names) {
                const std::string code = a + "-" + b;
                const auto drawn = arrowsOfCode(code);
                if (drawn.size() != 2) continue;
                // The pair type is spelled out so the values are copied: minmax returns references
                // to the two temporaries, which are gone after this statement.
                const std::pair<int, int> key =
                    std::minmax(geometryKey(drawn[0].geometry), geometryKey(drawn[1].geometry));
                // Of the two spellings, keep the one in the drawing's own order.
                const auto known = pairs.find(key);
                if (known == pairs.end() || drawn[0].name == a) pairs[key] = code;
            }
    }
};

const CodeTable& codeTable() {
    // Built on the first call and shared by every layout afterwards.
    static const CodeTable table;
    return table;
}

struct Run {
    std::vector<int> cells;  // board indices in letter order
    int runDx = 0, runDy = 0;
};

// A clue cell that could ask a given run. clueDx and clueDy lead from the run's first letter to
// the clue cell, so clueDy = 1 means the clue lies below the letter and its arrow leaves upwards.
struct Option {
    int clue;  // board index of the clue cell
    int clueDx, clueDy;
};

// Which way a question leaves its clue cell, for ordering a cell's questions from
// the top: arrows leaving upwards, then leftwards, then rightwards, then downwards.
int sideRank(const Option& o, const Run& run) {
    if (o.clueDy == 1) return 0;
    // A clue to the left of the letter comes before one to the right, and among those on the left
    // a run going across comes before one that bends down.
    if (o.clueDx == -1) return run.runDy == 0 ? 1 : 2;
    if (o.clueDx == 1) return 3;
    return 4;
}

// Two nested searches: assign gives each run a clue cell, and once all are placed orderQuestions
// numbers the questions and looks up the codes. If no numbering works, assign tries another
// placement. The shape is held by reference, and run() adds to empty lists, so an object serves
// for one call.
class Cluer {
public:
    explicit Cluer(const Shape& shape) : shape_(shape) {}

    std::optional<Layout> run() {
        findRuns();
        // A letter in no run would have no question leading to it, so the shape is given up before
        // any search.
        if (!everyLetterInARun()) return std::nullopt;
        for (size_t r = 0; r < runs_.size(); ++r) options_.push_back(optionsOf(runs_[r]));
        order_.resize(runs_.size());
        std::iota(order_.begin(), order_.end(), 0);
        // Runs with the fewest possible clue cells are placed first, so dead ends show early; a
        // run with none comes to the front and fails at once. The stable sort keeps board order
        // among equals.
        std::stable_sort(order_.begin(), order_.end(),
                         [&](int a, int b) { return options_[a].size() < options_[b].size(); });
        chosen_.assign(runs_.size(), -1);
        load_.assign(shape_.cells.size(), 0);
        if (!assign(0)) return std::nullopt;
        if (!giveIdleCluesAQuestion()) return std::nullopt;
        return build();
    }

private:
    // A run starts at an answer cell whose predecessor is not one. The scan also asks about row -1
    // and column -1 and relies on isAnswer being false off the board.
    void findRuns() {
        const int w = shape_.width, h = shape_.height;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                if (!shape_.isAnswer(r, c)) continue;
                if (!shape_.isAnswer(r, c - 1)) addRun(r, c, 1, 0);
                if (!shape_.isAnswer(r - 1, c)) addRun(r, c, 0, 1);
            }
    }

    void addRun(int r, int c, int dx, int dy) {
        Run run{{}, dx, dy};
        // Cells are stored as row * width + column: on a board 6 wide, row 2, column 3 is 15.
        for (int rr = r, cc = c; shape_.isAnswer(rr, cc); rr += dy, cc += dx) run.cells.push_back(rr * shape_.width + cc);
        // A lone letter is no word in this direction; everyLetterInARun checks that the other
        // direction covers it.
        if (run.cells.size() >= 2) runs_.push_back(std::move(run));
    }

    bool everyLetterInARun() const {
        std::vector<bool> covered(shape_.cells.size(), false);
        for (const auto& run : runs_)
            for (int cell : run.cells) covered[cell] = true;
        for (size_t i = 0; i < covered.size(); ++i)
            if (shape_.cells[i] == CellKind::Answer && !covered[i]) return false;
        return true;
    }

    std::vector<Option> optionsOf(const Run& run) const {
        const int w = shape_.width;
        const int r = run.cells[0] / w, c = run.cells[0] % w;
        std::vector<Option> result;
        // The clue straight before the first letter first, then the bent arrows.
        std::vector<std::pair<int, int>> around{{-run.runDx, -run.runDy}};
        // The side the run heads into is left out because its own second letter is there. A run
        // going across tries the left first, then above, then below.
        for (auto side : {std::pair{0, -1}, {-1, 0}, {1, 0}, {0, 1}})
            if (side != around[0] && side != std::pair{run.runDx, run.runDy}) around.push_back(side);
        for (auto [dx, dy] : around) {
            const int rr = r + dy, cc = c + dx;
            if (!shape_.inside(rr, cc) || shape_.at(rr, cc) != CellKind::Clue) continue;
            // Some bends have no arrow in the code table, and a clue there could never be drawn.
            if (!codeTable().shapeExists.count(geometryKey(dx, dy, run.runDx, run.runDy, 0))) continue;
            result.push_back({rr * w + cc, dx, dy});
        }
        return result;
    }

    bool assign(size_t k) {
        // The budget is shared with orderClue. Once it is spent every deeper call returns at once,
        // so the search unwinds and the shape is given up.
        if (++steps_ > kStepBudget) return false;
        if (k == order_.size()) return orderQuestions();
        const int run = order_[k];
        for (size_t o = 0; o < options_[run].size(); ++o) {
            const int clue = options_[run][o].clue;
            // Three questions is the most a clue cell has a code for, and build() indexes its
            // table of kinds by this number.
            if (load_[clue] == 3) continue;
            ++load_[clue];
            chosen_[run] = static_cast<int>(o);
            if (assign(k + 1)) return true;
            --load_[clue];
        }
        chosen_[run] = -1;
        return false;
    }

    // Valid only for a run that has been placed, since chosen_ is -1 until then.
    const Option& optionOf(int run) const { return options_[run][chosen_[run]]; }

    // A clue cell left without a question would show as a blocked cell; hand it a run
    // that it can reach from a clue cell that keeps another question. Each try gets a
    // fresh step budget; false when even the last good numbering cannot be redone.
    bool giveIdleCluesAQuestion() {
        for (size_t clue = 0; clue < shape_.cells.size(); ++clue) {
            if (shape_.cells[clue] != CellKind::Clue || load_[clue] > 0) continue;
            for (size_t run = 0; run < runs_.size() && load_[clue] == 0; ++run) {
                const int owner = optionOf(static_cast<int>(run)).clue;
                // The present owner must keep a question after giving this one away, or the move
                // would only shift the idle cell elsewhere.
                if (load_[owner] < 2) continue;
                for (size_t o = 0; o < options_[run].size(); ++o) {
                    if (options_[run][o].clue != static_cast<int>(clue)) continue;
                    const int before = chosen_[run];
                    // The move is made on trial and the whole board is numbered again. The loads
                    // change only when that works; otherwise the old choice is put back.
                    chosen_[run] = static_cast<int>(o);
                    steps_ = 0;
                    if (orderQuestions()) {
                        --load_[owner];
                        ++load_[clue];
                        break;
                    }
                    chosen_[run] = before;
                }
            }
        }
        // A rejected trial leaves its half-finished numbering and codes behind, so they are
        // rebuilt from the choices that were kept. A clue cell that is still idle is no failure:
        // build() writes it as a blocked cell.
        steps_ = 0;
        return orderQuestions();
    }

    // Numbers the questions of every clue cell and finds a code for every first letter.
    bool orderQuestions() {
        // Everything below is derived afresh from chosen_, which is why this can be called again
        // after any change of choice.
        questionsOf_.assign(shape_.cells.size(), {});
        arrowsAt_.assign(shape_.cells.size(), {});
        for (size_t r = 0; r < runs_.size(); ++r) {
            questionsOf_[optionOf(static_cast<int>(r)).clue].push_back(static_cast<int>(r));
            arrowsAt_[runs_[r].cells[0]].push_back(static_cast<int>(r));
        }
        clues_.clear();
        for (size_t i = 0; i < shape_.cells.size(); ++i) {
            auto& questions = questionsOf_[i];
            if (questions.empty()) continue;
            std::stable_sort(questions.begin(), questions.end(), [&](int a, int b) {
                return sideRank(optionOf(a), runs_[a]) < sideRank(optionOf(b), runs_[b]);
            });
            clues_.push_back(static_cast<int>(i));
        }
        // Position 0 means not yet numbered; codesSettled depends on it to tell which arrows can
        // be looked up.
        position_.assign(runs_.size(), 0);
        codes_.assign(shape_.cells.size(), "");
        return orderClue(0);
    }

    bool orderClue(size_t k) {
        if (k == clues_.size()) return true;
        // Counts against the same budget as assign, since three questions in a cell already mean
        // six orders to try.
        if (++steps_ > kStepBudget) return false;
        auto questions = questionsOf_[clues_[k]];
        // Permutations in order of preference: the sorted order first.
        std::vector<int> ranks(questions.size());
        std::iota(ranks.begin(), ranks.end(), 0);
        do {
            // Positions start at 1. For questions {a, b} and ranks {1, 0}, b becomes question 1
            // and a question 2.
            for (size_t p = 0; p < ranks.size(); ++p) position_[questions[ranks[p]]] = static_cast<int>(p) + 1;
            if (codesSettled(questions) && orderClue(k + 1)) return true;
        } while (std::next_permutation(ranks.begin(), ranks.end()));
        // The numbers are cleared on the way back, or an earlier clue cell trying its next order
        // would be checked against numbers that no longer hold.
        for (int q : questions) position_[q] = 0;
        return false;
    }

    // The digits an arrow may carry: its question's place in the clue cell, or none
    // when the clue has one question or no other question leaves the same side.
    std::vector<int> digitsFor(int run) const {
        const Option& o = optionOf(run);
        const auto& siblings = questionsOf_[o.clue];
        bool alone = true;
        for (int other : siblings)
            if (other != run && optionOf(other).clueDx == o.clueDx && optionOf(other).clueDy == o.clueDy) alone = false;
        // The numbered arrow comes first, so it is preferred wherever both forms have a code.
        std::vector<int> digits{position_[run]};
        if (siblings.size() == 1 || alone) digits.push_back(0);
        return digits;
    }

    bool codesSettled(const std::vector<int>& questions) {
        for (int q : questions) {
            const int cell = runs_[q].cells[0];
            const auto& arrows = arrowsAt_[cell];
            // One letter can start both an across and a down run asked from different clue cells.
            // Its code waits until both have a number, and the later of the two cells settles it.
            if (std::any_of(arrows.begin(), arrows.end(), [&](int a) { return position_[a] == 0; })) continue;
            auto code = codeFor(arrows);
            // Failing here rejects the order before the remaining clue cells are tried.
            if (!code) return false;
            codes_[cell] = *code;
        }
        return true;
    }

    int keyOf(int run, int digit) const {
        const Option& o = optionOf(run);
        return geometryKey(o.clueDx, o.clueDy, runs_[run].runDx, runs_[run].runDy, digit);
    }

    std::optional<std::string> codeFor(const std::vector<int>& arrows) const {
        const auto& table = codeTable();
        if (arrows.size() == 1) {
            // The first digit with a code wins, so a bare arrow is used only when the numbered one
            // is not in the table.
            for (int digit : digitsFor(arrows[0])) {
                const auto found = table.single.find(keyOf(arrows[0], digit));
                if (found != table.single.end()) return found->second;
            }
            return std::nullopt;
        }
        // A letter can start at most one run across and one down.
        if (arrows.size() != 2) return std::nullopt;
        for (int first : digitsFor(arrows[0]))
            for (int second : digitsFor(arrows[1])) {
                // The smaller key goes first to match how the table was filled, so the order in
                // which the two runs were found does not matter. As in the table, the pair type
                // makes copies of minmax's references.
                const std::pair<int, int> key = std::minmax(keyOf(arrows[0], first), keyOf(arrows[1], second));
                const auto found = table.pairs.find(key);
                if (found != table.pairs.end()) return found->second;
            }
        return std::nullopt;
    }

    Layout build() const {
        Layout layout;
        layout.width = shape_.width;
        layout.height = shape_.height;
        layout.codes.resize(shape_.cells.size());
        for (size_t i = 0; i < shape_.cells.size(); ++i) {
            switch (shape_.cells[i]) {
                case CellKind::Answer:
                    // Letters that start no run have no arrow and get the plain code.
                    layout.codes[i] = codes_[i].empty() ? "RN" : codes_[i];
                    break;
                case CellKind::Blocked:
                    layout.codes[i] = "KK";
                    break;
                case CellKind::Clue: {
                    static const char* const kinds[] = {"KK", "A", "B", "C"};
                    const auto& questions = questionsOf_[i];
                    // The number of questions picks the kind: none gives the blocked code, and
                    // one, two or three give A, B or C.
                    layout.codes[i] = kinds[questions.size()];
                    std::vector<int> byPosition(questions.size());
                    // The positions of a cell's questions are exactly 1 to n, so every place in
                    // the list is filled.
                    for (int q : questions) byPosition[position_[q] - 1] = q;
                    for (int q : byPosition) {
                        // Clue cells and answers are pushed together, so one index means the same
                        // question in both. The order is board order, then question number within
                        // a cell.
                        layout.clueCells.push_back(static_cast<int>(i));
                        layout.answers.push_back(runs_[q].cells);
                    }
                    break;
                }
            }
        }
        return layout;
    }

    static constexpr long kStepBudget = 20000;

    const Shape& shape_;
    std::vector<Run> runs_;
    std::vector<std::vector<Option>> options_;
    // order_ lists the runs in the order they are placed, chosen_ holds an index into each run's
    // options, and load_ counts questions per board cell. clues_ lists the board cells that have
    // questions, and position_ gives each run's place in its cell.
    std::vector<int> order_, chosen_, load_, clues_, position_;
    std::vector<std::vector<int>> questionsOf_, arrowsAt_;
    std::vector<std::string> codes_;
    long steps_ = 0;
};

// Both ends are inclusive, so a single cell has length 1.
struct Extent {
    int first, last;
    int length() const { return last - first + 1; }
};

// Walks outwards from (r, c) without testing that cell itself, so the length is at least 1.
Extent across(const Shape& s, int r, int c) {
    int first = c, last = c;
    while (s.isAnswer(r, first - 1)) --first;
    while (s.isAnswer(r, last + 1)) ++last;
    return {first, last};
}

Extent down(const Shape& s, int r, int c) {
    int first = r, last = r;
    while (s.isAnswer(first - 1, c)) --first;
    while (s.isAnswer(last + 1, c)) ++last;
    return {first, last};
}

// Starts from a border pattern and turns one answer cell at a time into a clue cell until unfitRun
// finds nothing more to cut. A cut is never taken back; when no cell of the chosen run can be cut,
// the shape is abandoned.
class ShapeMaker {
public:
    ShapeMaker(const LayoutRules& rules, Random& random)
        : rules_(rules), random_(random), shape_(rules.width, rules.height) {}

    std::optional<Shape> run() {
        // Clue cells on every second place of the top row and left column put one beside the start
        // of each run at these edges. A run down from (1, 2) has its clue straight above at (0,
        // 2), and one from (0, 1) has it at the side in (0, 0).
        for (int c = 0; c < rules_.width; c += 2) shape_.set(0, c, CellKind::Clue);
        for (int r = 0; r < rules_.height; r += 2) shape_.set(r, 0, CellKind::Clue);
        // Each split uses up an answer cell, so the number of cells on the board is enough as a
        // bound.
        for (int step = 0; step < rules_.width * rules_.height; ++step) {
            auto bad = unfitRun();
            if (!bad) return shape_;
            if (!split(*bad)) return std::nullopt;
        }
        return std::nullopt;
    }

private:
    double weight(int length) const {
        // Lengths past the end of the table weigh nothing and so do not fit.
        return length < static_cast<int>(rules_.lengthWeight.size()) ? rules_.lengthWeight[length] : 0.0;
    }
    bool fits(int length) const { return length <= rules_.longest && weight(length) > 0; }

    // A run that no word can fill as it stands, drawn by chance so that boards of one
    // size do not all come out alike.
    std::optional<std::vector<std::pair<int, int>>> unfitRun() {
        std::vector<std::vector<std::pair<int, int>>> worst, longOnes;
        auto consider = [&](std::vector<std::pair<int, int>> cells) {
            const int length = static_cast<int>(cells.size());
            // Single letters are not runs and fall through both tests. Runs of an unusable length
            // must be cut; long ones that a word could fill are only collected, for the count
            // below.
            if (length >= 2 && !fits(length)) worst.push_back(std::move(cells));
            else if (length > rules_.longRun) longOnes.push_back(std::move(cells));
        };
        for (int r = 0; r < shape_.height; ++r)
            for (int c = 0; c < shape_.width; ++c) {
                if (!shape_.isAnswer(r, c)) continue;
                if (!shape_.isAnswer(r, c - 1)) {
                    std::vector<std::pair<int, int>> cells;
                    for (int cc = c; shape_.isAnswer(r, cc); ++cc) cells.push_back({r, cc});
                    consider(std::move(cells));
                }
                if (!shape_.isAnswer(r - 1, c)) {
                    std::vector<std::pair<int, int>> cells;
                    for (int rr = r; shape_.isAnswer(rr, c); ++rr) cells.push_back({rr, c});
                    consider(std::move(cells));
                }
            }
        // Long runs are counted only when no unusable run is left, because cutting those may
        // shorten or create others.
        if (worst.empty() && static_cast<int>(longOnes.size()) > rules_.longRuns) {
            // The longest go first, ties by chance.
            random_.shuffle(longOnes);
            // The stable sort keeps the shuffled order among runs of equal length, which is what
            // leaves ties to chance.
            std::stable_sort(longOnes.begin(), longOnes.end(),
                             [](const auto& a, const auto& b) { return a.size() > b.size(); });
            return longOnes.front();
        }
        if (worst.empty()) return std::nullopt;
        return worst[random_.below(worst.size())];
    }

    double pieceScore(int length) const {
        if (length == 0) return 0;
        if (length == 1) return -rules_.uncheckedPenalty;
        // Two-letter words are mostly particles: a grid full of them is dull, so they
        // rank below a letter crossed once.
        if (length == 2 && fits(2)) return -rules_.uncheckedPenalty - rules_.twoLetterPenalty;
        if (fits(length)) return weight(length);
        // A piece that is too long can still be cut again, so it costs little; a short piece of an
        // unusable length costs more. With an uncheckedPenalty of 0.6 and a twoLetterPenalty of
        // 1.6, a usable two-letter piece scores -2.2.
        return length > rules_.longest ? -0.5 : -2.0;
    }

    // A run of answer cells that starts beside a clue cell and can take a word.
    bool startsRun(int r, int c) const {
        if (!shape_.isAnswer(r, c)) return false;
        // Only the length of two is tested, not the word list, because a run that is too long now
        // may still be cut to a usable one.
        return (!shape_.isAnswer(r, c - 1) && across(shape_, r, c).length() >= 2) ||
               (!shape_.isAnswer(r - 1, c) && down(shape_, r, c).length() >= 2);
    }

    bool cluesSomething(int r, int c) const {
        return startsRun(r, c + 1) || startsRun(r + 1, c) || startsRun(r, c - 1) || startsRun(r - 1, c);
    }

    // How good a clue cell at (r, c) would be; nothing when it would leave a letter
    // outside every word, or a clue cell (itself or a neighbour) with nothing to ask.
    std::optional<double> score(int r, int c) {
        const Extent h = across(shape_, r, c), v = down(shape_, r, c);
        // Lengths left, right, above and below the cut. A row run over columns 1 to 7 cut at
        // column 4 leaves 3 and 3.
        const int pieces[4] = {c - h.first, h.last - c, r - v.first, v.last - r};
        // A lone letter left by the cut still needs its word the other way.
        if (pieces[0] == 1 && down(shape_, r, c - 1).length() < 2) return std::nullopt;
        // The neighbour's crossing run does not pass through (r, c), so it can be measured before
        // the cut is made.
        if (pieces[1] == 1 && down(shape_, r, c + 1).length() < 2) return std::nullopt;
        if (pieces[2] == 1 && across(shape_, r - 1, c).length() < 2) return std::nullopt;
        if (pieces[3] == 1 && across(shape_, r + 1, c).length() < 2) return std::nullopt;
        double total = 0;
        for (int piece : pieces) total += pieceScore(piece);
        // The cut is made for real while the neighbours are examined, because cluesSomething reads
        // the shape. It has to be undone before any return below, since split scores several cells
        // and keeps one.
        shape_.set(r, c, CellKind::Clue);
        const bool useful = cluesSomething(r, c);
        int idle = 0, beside = 0;
        for (auto [dr, dc] : {std::pair{0, -1}, {0, 1}, {-1, 0}, {1, 0}}) {
            const int rr = r + dr, cc = c + dc;
            if (!shape_.inside(rr, cc) || shape_.at(rr, cc) != CellKind::Clue) continue;
            ++beside;
            // A new clue cell can take the start of a run away from the clue cell next to it, so
            // the neighbours are asked again.
            if (!cluesSomething(rr, cc)) ++idle;
        }
        shape_.set(r, c, CellKind::Answer);
        // A clue cell with nothing left to ask would show as a blocked cell.
        if (!useful || idle) return std::nullopt;
        // Each adjoining clue cell costs 0.4, which spreads them over the board, and the random
        // part varies the choice among cuts of similar worth.
        return total - 0.4 * beside + 1.2 * random_.unit();
    }

    bool split(const std::vector<std::pair<int, int>>& run) {
        std::optional<double> best;
        std::pair<int, int> where;
        for (auto [r, c] : run) {
            // The top row and left column keep their alternating pattern.
            if (r == 0 || c == 0) continue;
            const auto s = score(r, c);
            if (s && (!best || *s > *best)) {
                best = s;
                where = {r, c};
            }
        }
        // Every cell was ruled out, so this run cannot be mended and the shape ends here.
        if (!best) return false;
        shape_.set(where.first, where.second, CellKind::Clue);
        return true;
    }

    const LayoutRules& rules_;
    Random& random_;
    Shape shape_;
};

}  // namespace

std::optional<Layout> clueShape(const Shape& shape) { return Cluer(shape).run(); }

std::optional<Shape> makeShape(const LayoutRules& rules, Random& random) { return ShapeMaker(rules, random).run(); }

// Each round continues the same random stream, so a retry draws a different shape, while one seed
// still leads to one result.
std::optional<Layout> makeLayout(const LayoutRules& rules, Random& random, int attempts) {
    for (int a = 0; a < attempts; ++a) {
        auto shape = makeShape(rules, random);
        if (!shape) continue;
        if (auto layout = clueShape(*shape)) return layout;
    }
    return std::nullopt;
}

}  // namespace sahm::generate
