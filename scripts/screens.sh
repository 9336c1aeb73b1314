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
    # The grid on the board solved at once from the tools, and its result panel once it has opened.
    solve_now() {
        echo "tapname Game/GrandChabakaPanel/SettingMenu/Settings"
        echo "wait 0.5"
        echo "tapname Game/Setting_Panel/Tools/FillAllNow"
        echo "wait 6"
        shot "$1-solved"
    }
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
        # The window turned the other way while a clue is being answered, and back.
        if [ "$width" -gt "$height" ]; then echo "resize 540 960"; else echo "resize 960 540"; fi
        echo "wait 0.6"
        shot board-turned
        echo "resize $width $height"
        echo "wait 0.6"
        echo "press Escape"
        echo "wait 0.3"
        echo "tapname Game/GrandChabakaPanel/SettingMenu/Settings"
        echo "wait 0.6"
        shot appearance
        # Reporting a wrong question: the notice, then (3 s later) a tap on
        # the first cell, which always holds a question, opens the form.
        echo "tapname Game/Setting_Panel/ReportError"
        echo "wait 0.5"
        shot report-notice
        echo "wait 3"
        echo "tapname Game/GrandChabakaPanel/BoardArea/Chabaka/#0"
        echo "wait 0.6"
        echo "tapname Game/Error_Sender_Panel/Card/inputField_Eroor"
        echo "key typo"
        echo "wait 0.3"
        shot report-form
        echo "tapname Game/Error_Sender_Panel/Card/Close"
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
        # The day's result panel (its home button takes the first Escape below).
        solve_now day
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
        solve_now random
        # Leaving the game asks first; yes leads to the title screen.
        echo "press Escape"
        echo "wait 0.5"
        echo "press Escape"
        echo "wait 0.5"
        echo "press Escape"
        echo "wait 6.5"
        echo "tapname Game/Menu1/Links/Quit"
        echo "wait 1"
        echo "tapname Game/Menu1/QuitConfirm/Yes"
        echo "wait 2.5"
        shot title
        echo "tapname Main Menu/BackPanel/playObjects/OptionsButton"
        echo "wait 1.8"
        shot options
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

# The account screen while the player's picture downloads: a stored account
# whose picture comes from a loopback server that answers only after 4 s.
picture_tour() {  # $1 = size name, $2 = width, $3 = height
    local work i server
    work="$(mktemp -d)"
    python3 - "$work/port" <<'PY' &
import http.server, sys, time
class Slow(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        time.sleep(4)
        self.send_error(404)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Slow)
open(sys.argv[1], "w").write(str(server.server_address[1]))
server.timeout = 1
end = time.time() + 20
while time.time() < end:
    server.handle_request()
PY
    server=$!
    for i in $(seq 1 50); do [ -s "$work/port" ] && break; sleep 0.1; done
    mkdir -p "$work/data"
    echo "{\"UserName\":\"Sara Lee\",\"UserEmail\":\"sara@example.org\",\"UserID\":\"u1\",\"UserImageUrl\":\"http://127.0.0.1:$(cat "$work/port")/sara.png\"}" \
        > "$work/data/account_Path.json"
    printf 'wait 1.2\nscreenshot %s\nquit\n' "$out/$1-account-picture-loading.png" > "$work/picture.script"
    SDL_AUDIODRIVER=dummy "$game" --data-dir "$work/data" --script "$work/picture.script" \
        window.width="$2" window.height="$3" test=No connectionCheck=http://127.0.0.1:9/ \
        >"$work/picture.log" 2>&1 || { echo "screens.sh: the $1 picture tour failed:" >&2; tail -5 "$work/picture.log" >&2; }
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -rf "$work"
}

# The online screens: a sahm-db on a free loopback port, seeded with the
# catalogue and a remote configuration, and two players on it. Amal makes a
# room (after one refused name), chats and wins it; Badr sees it in the lobby,
# joins, and loses.
server_pid=""
server_work=""
stop_server() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
        server_pid=""
    fi
    [ -n "$server_work" ] && rm -rf "$server_work"
    server_work=""
}
player_pids=()
stop_players() {
    local pid
    for pid in "${player_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${player_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    player_pids=()
}
trap 'stop_players; stop_server' EXIT
trap 'exit 1' INT TERM

start_server() {
    local db="${game%/app/sahm}/server/sahm-db"
    [ -x "$db" ] || db="build/server/sahm-db"
    [ -x "$db" ] || { echo "screens.sh: sahm-db is missing: build the sahm-db target" >&2; return 1; }
    server_work="$(mktemp -d)"
    echo '{"rules": {".read": true, ".write": true}}' > "$server_work/open.rules.json"
    echo '{"Version":0,"Time_To_Delete_winning_Rooms":0,"Time_To_Delete_abandoned_Rooms":0,"Delete_Room_if_One_Player":false}' \
        > "$server_work/config.json"
    mkdir -p "$server_work/data"
    "$db" --data "$server_work/data" --port 0 --rules "$server_work/open.rules.json" \
        --seed-path "chabakaData=assets/full/chabakaData.json" \
        --seed-path "Firebase_Controller=$server_work/config.json" \
        >"$server_work/server.out" 2>"$server_work/server.log" &
    server_pid=$!
    local i line
    for i in $(seq 1 150); do
        line="$(head -n1 "$server_work/server.out" 2>/dev/null || true)"
        case "$line" in "listening on 127.0.0.1:"*) server_url="http://${line#listening on }"; return 0 ;; esac
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "screens.sh: sahm-db did not start:" >&2
    tail -5 "$server_work/server.log" >&2
    return 1
}

sign_in() {  # $1 = player name
    echo "wait 0.5"
    echo "tapname Canvas/AccountScreen/LoginPanel/SigninButton"
    echo "wait 0.5"
    echo "tapname Canvas/AccountScreen/RegistrationPanel/NameField"
    echo "key $1"
    echo "tapname Canvas/AccountScreen/RegistrationPanel/EmailField"
    echo "key $1@example.org"
    echo "tapname Canvas/AccountScreen/RegistrationPanel/SubmitButton"
    echo "wait 3"
    echo "tapname Canvas/AccountScreen/LoginPanel/PlayButton"
    echo "wait 8"
    echo "tapname Game/Menu1/Modes/PlayOnline"
    echo "wait 2"
}

online_tour() {  # $1 = size name, $2 = width, $3 = height
    local name="$1" width="$2" height="$3"
    local work
    work="$(mktemp -d)"
    shot() { echo "screenshot $out/$name-$1.png"; }
    {
        sign_in Amal
        shot lobby
        echo "tapname Game/LobbyManager_Panel/Form/Create"
        echo "wait 0.5"
        shot lobby-refused
        # The refusal holds the field and the button for 3 s.
        echo "wait 3.5"
        echo "tapname Game/LobbyManager_Panel/Form/RoomName"
        echo "key alger"
        echo "tapname Game/LobbyManager_Panel/Form/Create"
        echo "wait 3"
        shot room-board
        echo "tapname Game/GrandChabakaPanel/SettingMenu_Online/Chat"
        echo "wait 0.5"
        echo "tapname Game/Chat_Panel/Card/Composer/Message"
        echo "key Salam Badr"
        echo "tapname Game/Chat_Panel/Card/Composer/Send"
        echo "wait 1"
        echo "tapname Game/Chat_Panel/Card/Close"
        # Badr joins meanwhile; the scores then hold both players, the leader
        # at their head once the emblem has turned.
        echo "wait 19.5"
        echo "tapname Game/GrandChabakaPanel/SettingMenu_Online/Scores"
        echo "wait 3.5"
        shot room-scores
        echo "tapname Game/score_Panel/Card/Close"
        echo "wait 0.5"
        echo "tapname Game/GrandChabakaPanel/SettingMenu_Online/Settings"
        echo "wait 0.5"
        echo "tapname Game/Setting_Panel/Tools/FillAllNow"
        echo "wait 0.5"
        echo "tapname Game/Setting_Panel/Close"
        echo "wait 5"
        shot room-winner
        echo "wait 6"
        echo "quit"
    } > "$work/amal.script"
    {
        echo "wait 18"
        sign_in Badr
        echo "wait 1"
        shot lobby-room
        echo "tapname Game/LobbyManager_Panel/Rooms/Content/Room Alger/Join"
        echo "wait 4"
        echo "tapname Game/GrandChabakaPanel/SettingMenu_Online/Chat"
        echo "wait 0.5"
        echo "tapname Game/Chat_Panel/Card/Composer/Message"
        echo "key Ahlan Amal"
        echo "tapname Game/Chat_Panel/Card/Composer/Send"
        echo "wait 1.5"
        shot room-chat
        echo "tapname Game/Chat_Panel/Card/Close"
        echo "wait 16"
        shot room-loser
        echo "wait 3"
        echo "quit"
    } > "$work/badr.script"
    local player
    for player in amal badr; do
        SDL_AUDIODRIVER=dummy "$game" --data-dir "$work/data-$player" --script "$work/$player.script" \
            --database "$server_url" database=rest databaseUrl="$server_url" \
            auth.provider=lan auth.lanServer="$server_url" connectionCheck="$server_url/.json" \
            window.width="$width" window.height="$height" test=Yes ads=No \
            links.defaultPlayerPicture=http://127.0.0.1:9/p.png >"$work/$player.log" 2>&1 &
        player_pids+=("$!")
    done
    local i=0 pid
    for pid in "${player_pids[@]}"; do
        player="$([ "$i" = 0 ] && echo amal || echo badr)"
        wait "$pid" || { echo "screens.sh: the $name online tour of $player failed:" >&2; tail -5 "$work/$player.log" >&2; }
        i=$((i + 1))
    done
    player_pids=()
    rm -rf "$work"
}

tour portrait 540 960
tour landscape 1280 720
picture_tour portrait 540 960
picture_tour landscape 1280 720
# A fresh server for each size: the room and the two players are made anew.
for size in "portrait 540 960" "landscape 1280 720"; do
    # shellcheck disable=SC2086
    if start_server; then online_tour $size; fi
    stop_server
done
ls "$out"
