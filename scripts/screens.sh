#!/usr/bin/env bash
# The screenshot tour: plays through every screen of the game on its embedded
# defaults, in a portrait (540x960) and a landscape (1280x720) window, and
# writes the pictures to docs/screens/ (or the folder given as the first
# argument). Needs a display: under a bare terminal run it inside
# xvfb-run, or with DISPLAY set to a running Xvfb.
#   scripts/screens.sh [OUT_DIR] [GAME_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/screens}"
game="${2:-build/app/sahm}"
mkdir -p "$out"
[ -x "$game" ] || { echo "screens.sh: $game is missing: build the sahm target" >&2; exit 1; }

tour() {  # $1 = size name, $2 = width, $3 = height
    local name="$1" width="$2" height="$3"
    local work
    work="$(mktemp -d)"
    shot() { echo "screenshot $out/$name-$1.png"; }
    {
        echo "wait 0.8"
        shot account
        echo "tapname Canvas/AccountScreen/LoginPanel/PlayDirectButton"
        echo "wait 2.5"
        shot menu
        echo "tapname Game/Menu1/Modes/Play_All"
        echo "wait 1"
        shot levels
        echo "tapname Game/TypeChabakaPanael/Blocks/Bloc1"
        echo "wait 1.5"
        shot stages
        echo "tapname Game/stagesPanel/Scroll/Content/Stage 0"
        echo "wait 2"
        shot board
        echo "press Tab"
        echo "wait 0.6"
        shot board-selected-clue
        echo "press Escape"
        echo "wait 0.3"
        echo "tapname Game/GrandChabakaPanel/SettingMenu/Settings"
        echo "wait 0.6"
        shot appearance
        echo "press Escape"
        echo "wait 0.3"
        echo "tapname Game/GrandChabakaPanel/SettingMenu/HelpOu"
        echo "wait 0.6"
        shot how-to
        echo "press Escape"
        echo "wait 0.3"
        echo "tapname Game/GrandChabakaPanel/SettingMenu/Hint/Aide"
        echo "wait 0.6"
        shot hints
        echo "wait 1.5"
        shot ad
        echo "wait 5"
        echo "tapname Game/GrandChabakaPanel/SettingMenu/Settings"
        echo "wait 0.5"
        echo "tapname Game/Setting_Panel/Tools/FillAllNow"
        echo "wait 0.3"
        echo "press Escape"
        echo "wait 4"
        shot result-solved
        echo "wait 3"
        shot result-after
        echo "quit"
    } > "$work/board.script"
    {
        echo "wait 0.8"
        echo "tapname Canvas/AccountScreen/LoginPanel/PlayDirectButton"
        echo "wait 2.5"
        echo "tapname Game/Menu1/Modes/Today"
        echo "wait 2.5"
        shot day
        # Home, then "later" on the rating prompt when it shows, then home
        # again; leaving a grid may show an ad, which closes by itself.
        echo "press Escape"
        echo "wait 0.5"
        echo "press Escape"
        echo "wait 0.5"
        echo "press Escape"
        echo "wait 6.5"
        echo "tapname Game/Menu1/Modes/Week"
        echo "wait 3"
        shot week
        echo "press Escape"
        echo "wait 0.5"
        echo "press Escape"
        echo "wait 0.5"
        echo "press Escape"
        echo "wait 6.5"
        echo "tapname Game/Menu1/Modes/Random"
        echo "wait 2.5"
        shot random
        echo "quit"
    } > "$work/modes.script"
    for part in board modes; do
        SDL_AUDIODRIVER=dummy "$game" --data-dir "$work/data-$part" --script "$work/$part.script" \
            window.width="$width" window.height="$height" test=true \
            connectionCheck=http://127.0.0.1:9/ links.defaultPlayerPicture=http://127.0.0.1:9/p.png \
            >"$work/$part.log" 2>&1 || { echo "screens.sh: the $name $part tour failed:" >&2; tail -5 "$work/$part.log" >&2; }
    done
    rm -rf "$work"
}

tour portrait 540 960
tour landscape 1280 720
ls "$out"
