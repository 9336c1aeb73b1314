// The result panel of the grid of the day and of random grids: copied anew from its template each time one is solved.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "records/Progress.h"

#include <cstdint>
#include <string>

namespace sahm {

class Demarage;
class InstintiateCareaux;

// These grids open without the celebration, so nothing else tells the player
// the grid is done. When one that opened below 100 % reaches it, a copy of
// `panelTemplate` (which carries a `uitween`) opens over the board: the score
// in letters, the words found, the stars earned, a home button that leaves as
// the board's home button does, and a second button: another random grid
// after a random one, otherwise a look at the solved board. Each showing is a
// new copy, so the panel's one-time opening plays every time.
class SolvedGridPanel : public ComponentOf<SolvedGridPanel> {
public:
    Ref<Demarage> demarage;
    Ref<InstintiateCareaux> board;
    ObjectRef panelTemplate;  // inactive; never shown itself

    void Update() override;

    void Home();
    void Replay();

    // The copy on show, or none.
    GameObject* shown() const { return shown_.get(); }

private:
    void open(const ChabakaInfo& record);
    void close();
    // After "another grid": the way home leads first, then the new draw.
    void drawOnceLeft();

    bool boardWasReady_ = false;
    const ChabakaInfo* openedRecord_ = nullptr;  // compared only, never read: it may be gone
    bool armed_ = false;
    bool drawAfterLeaving_ = false;
    ObjectRef shown_;
};

// The panel's three lines, shaped: the score in letters, the words found and the stars earned.
struct SolvedGridLines {
    std::string score, words, stars;
};
SolvedGridLines solvedGridLines(const ChabakaInfo& record, int wordsFound);

}  // namespace sahm
