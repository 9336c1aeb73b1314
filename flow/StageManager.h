// One stage button of the stage list: its lock, score, stars, the count-up after a grid and the unlock of the next stage.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Media.h"

#include <cstdint>
#include <memory>
#include <string>

namespace sahm {

class Demarage;

// The scores, in percent, from which a stage shows its first, second and third star.
inline constexpr int kStarScores[3] = {20, 50, 100};
// The stars a score in percent earns.
constexpr int starsForScore(int percent) {
    return (percent >= kStarScores[0]) + (percent >= kStarScores[1]) + (percent >= kStarScores[2]);
}

class StageManager : public ComponentOf<StageManager> {
public:
    bool opened = false;
    int32_t target = 0;  // 1-based place in the stage list
    int32_t ChabakaN = 0;
    int32_t TotalAnswers = 0;
    int32_t TotalCorrectAnswers = 0;
    float ScoreValue = 0;
    ObjectRef NextLevels;
    ObjectRef pointsParent;
    Ref<Text> points;
    ObjectRef Locker;
    ObjectRef Start1, Start2, Start3;
    Ref<AudioSource> source;
    std::shared_ptr<const AudioClip> clip1, clip3;
    Ref<Demarage> demarage;
    ObjectRef StagePanel;
    Ref<Image> MyImage;

    void Awake() override;
    // Every showing judges the stage afresh from the progress.
    void OnEnable() override;
    void Update() override;

    void indexlevelValue();
    void UnlockNextLevel();
    void AdsAfterSameTime();
    void Animation_On();
    void Animation_Off();
    Task ScoreLast();

    // The stage's judgement from the progress, as a showing makes it.
    void evaluate();
    // The score text: a whole number and "%".
    static std::string scoreText(float percent);

private:
    StageManager* nextStage() const;
    // The grid before this stage's is solved to full marks.
    bool previousComplete() const;
    void showAd() const;

    std::shared_ptr<const Picture> on_, off_;
};

}  // namespace sahm
