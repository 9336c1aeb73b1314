#!/usr/bin/env python3
"""Builds the starter catalogue and its blank progress template from the grid drawings.

Usage: build.py [--check] [--stats] [--slots N]

Every tools/starter/level<L>/grid<N>.txt becomes grid N of level L. The cell
codes, the question order and CareauxToUse are worked out from the drawing, so
a grid is written once, as a player sees it, and can never disagree with
itself. The written catalogue is then read back and checked on its own terms
(codes, arrows, letter counts, crossings) before anything is kept.

  --check    verify the drawings and the catalogue already written, write nothing
  --stats    print one line per grid: size, questions, crossed letters, codes
  --slots N  progress slots per level in the blank template (default 101)

A grid file holds a "board:" section, one line per row from the top, one
token per cell separated by blanks, in reading order: the first token is the
rightmost cell, as Arabic reads. A token is "#" for a clue cell, "x" for a
blocked cell or one letter. Then a "clues:" section, one line per answer,
"ANSWER = QUESTION"; a two-word answer keeps its blank ("بيت لحم"). Lines
starting with ";" are remarks.

Each answer is a run of two or more letters between clue cells, blocked cells
or the border, read right to left or top to bottom. Its clue cell is the one
touching its first letter: for a row word the one to its right, else the one
above (the arrow bends left), else the one below; for a column word the one
above, else the one to its right (the arrow bends down), else the one to its
left. A clue cell's questions are ordered by where their arrows leave it, top
side first, then the left side (straight before bent), then the bottom, then
the right side.
"""

import json
import os
import re
import sys
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CATALOGUE = os.path.join(ROOT, "assets", "starter", "chabakaData.json")
TEMPLATE = os.path.join(ROOT, "assets", "starter", "DataSavedFile.json")

LETTERS = set("ابتثجحخدذرزسشصضطظعغفقكلمنهويةىأإآءؤئ")
CLUE, BLOCKED = "#", "x"
PLAIN = "RN"
LEVELS = 7
MAX_CLUE_WORDS = 4

# Two-arrow cells the templates can draw, each spelled both ways; the builder
# writes the first spelling. "LD2 - D" really is written with blanks.
TWO_ARROW_CODES = [
    ("D-L1", "L1-D"), ("D-L2", "L2-D"), ("D-L3", "L3-D"), ("D-LD2", "LD2 - D"),
    ("LD1-L2", "L2-LD1"), ("LD1-L3", "L3-LD1"), ("RU1-R3", "R3-RU1"),
    ("RU2-R3", "R3-RU2"), ("U-L1", "L1-U"), ("U-L2", "L2-U"), ("LU1-L2", "L2-LU1"),
    ("R1-D", "D-R1"), ("R2-D", "D-R2"), ("R3-D", "D-R3"), ("DL-LD2", "LD2-DL"),
    ("L1-LD2", "LD2-L1"), ("L1-LD3", "LD3-L1"), ("RD1-R3", "R3-RD1"),
    ("R1-RD2", "RD2-R1"), ("R1-U", "U-R1"),
]
ONE_ARROW_CODES = {
    "R1", "R2", "R3", "L1", "L2", "L3", "D", "U", "DL", "DR", "UL", "UR", "LD1",
    "LD2", "LD3", "LU", "LU2", "LU3", "RU", "RU2", "RU1", "RU3", "RD1", "RD2", "RD3",
}
QUESTIONS_OF = {"A": 1, "QNA": 1, "QNAA": 1, "QNB": 1, "QNBB": 1, "B": 2, "C": 3}
NOT_ANSWER = set(QUESTIONS_OF) | {"KK", "kk", "S", "S2"}
CLUE_CODE = {1: "A", 2: "B", 3: "C"}

# Where an arrow leaves its clue cell; the questions of a cell are stacked in
# this order, so the digit of each arrow follows from it.
EXIT_ORDER = {"UL": 0, "L": 1, "LD": 2, "D": 3, "DL": 3, "RD": 4}


class GridError(Exception):
    pass


class Slot:
    """One answer: its cells in letter order and the clue cell it hangs from."""

    def __init__(self, cells, across):
        self.cells = cells
        self.across = across
        self.clue = None
        self.kind = None
        self.question = 0

    def arrow(self):
        # Bent-down and straight arrows from the side name their question; the
        # others face a side only one question can leave by.
        digit = str(self.question) if self.kind in ("L", "LD", "RD") else ""
        return self.kind + digit


def parse_grid(path):
    rows, clues, section = [], {}, None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith(";"):
                continue
            if line in ("board:", "clues:"):
                section = line[:-1]
                continue
            where = f"{path}:{number}"
            if section == "board":
                rows.append(line.split())
            elif section == "clues":
                answer, sep, question = line.partition("=")
                answer, question = answer.strip(), question.strip()
                if not sep or not answer or not question:
                    raise GridError(f"{where}: expected ANSWER = QUESTION")
                if re.sub(" ", "", answer) in clues:
                    raise GridError(f"{where}: answer {answer} listed twice")
                clues[re.sub(" ", "", answer)] = (answer, question, where)
            else:
                raise GridError(f"{where}: text outside the board: and clues: sections")
    if not rows:
        raise GridError(f"{path}: no board")
    if len({len(r) for r in rows}) != 1:
        raise GridError(f"{path}: rows of different lengths")
    for r, row in enumerate(rows):
        for c, token in enumerate(row):
            if token not in (CLUE, BLOCKED) and (len(token) != 1 or token not in LETTERS):
                raise GridError(f"{path}: row {r + 1}, cell {c + 1}: '{token}' is not a "
                                "keyboard letter, # or x")
    return rows, clues


def find_slots(rows):
    height, width = len(rows), len(rows[0])

    def letter(r, c):
        return 0 <= r < height and 0 <= c < width and rows[r][c] not in (CLUE, BLOCKED)

    def clue(r, c):
        return 0 <= r < height and 0 <= c < width and rows[r][c] == CLUE

    slots = []
    for across in (True, False):
        outer, inner = (height, width) if across else (width, height)
        for a in range(outer):
            b = 0
            while b < inner:
                r, c = (a, b) if across else (b, a)
                if not letter(r, c):
                    b += 1
                    continue
                cells = []
                while b < inner and letter(*((a, b) if across else (b, a))):
                    cells.append((a, b) if across else (b, a))
                    b += 1
                if len(cells) < 2:
                    continue
                slot = Slot(cells, across)
                r, c = cells[0]
                options = ([((r, c - 1), "L"), ((r - 1, c), "DL"), ((r + 1, c), "UL")]
                           if across else
                           [((r - 1, c), "D"), ((r, c - 1), "LD"), ((r, c + 1), "RD")])
                for place, kind in options:
                    if clue(*place):
                        slot.clue, slot.kind = place, kind
                        break
                slots.append(slot)
    return slots


def layout(rows):
    """Works out every cell code and the questions in game order; raises on a bad drawing."""
    height, width = len(rows), len(rows[0])
    slots = find_slots(rows)
    problems = []
    covered = set()
    for slot in slots:
        covered.update(slot.cells)
        if slot.clue is None:
            r, c = slot.cells[0]
            problems.append(f"the {'row' if slot.across else 'column'} word starting at "
                            f"row {r + 1}, cell {c + 1} touches no clue cell")
    for r in range(height):
        for c in range(width):
            if rows[r][c] not in (CLUE, BLOCKED) and (r, c) not in covered:
                problems.append(f"the letter at row {r + 1}, cell {c + 1} is in no word")

    by_clue = {}
    for slot in slots:
        if slot.clue is not None:
            by_clue.setdefault(slot.clue, []).append(slot)
    for place, hanging in by_clue.items():
        hanging.sort(key=lambda s: EXIT_ORDER[s.kind])
        if len(hanging) > 3:
            problems.append(f"the clue cell at row {place[0] + 1}, cell {place[1] + 1} "
                            f"would need {len(hanging)} questions")
        for q, slot in enumerate(hanging, 1):
            slot.question = q

    codes = [[None] * width for _ in range(height)]
    for r in range(height):
        for c in range(width):
            token = rows[r][c]
            if token == CLUE:
                count = len(by_clue.get((r, c), []))
                if count == 0:
                    problems.append(f"the clue cell at row {r + 1}, cell {c + 1} has no "
                                    "question: draw it blocked (x)")
                codes[r][c] = CLUE_CODE.get(count, "C")
            elif token == BLOCKED:
                codes[r][c] = "KK"
            else:
                codes[r][c] = PLAIN
    starts = {}
    for slot in slots:
        if slot.clue is not None:
            starts.setdefault(slot.cells[0], []).append(slot.arrow())
    for (r, c), arrows in starts.items():
        if len(arrows) == 1:
            codes[r][c] = arrows[0]
            continue
        pair = next((spellings[0] for spellings in TWO_ARROW_CODES
                     if sorted(re.split(r"\s*-\s*", spellings[0])) == sorted(arrows)), None)
        if pair is None:
            problems.append(f"the cell at row {r + 1}, cell {c + 1} would need arrows "
                            f"{' and '.join(arrows)}, which no template draws")
        else:
            codes[r][c] = pair
    if problems:
        raise GridError("; ".join(problems))

    questions = []
    for r in range(height):
        for c in range(width):
            questions.extend(by_clue.get((r, c), []))
    return codes, questions, slots


def build_grid(path, number):
    rows, clues = parse_grid(path)
    try:
        codes, questions, slots = layout(rows)
    except GridError as error:
        raise GridError(f"{path}: {error}") from None
    width = len(rows[0])
    words = ["".join(rows[r][c] for r, c in slot.cells) for slot in questions]
    problems = []
    for word, count in Counter(words).items():
        if count > 1:
            problems.append(f"{word} is on the board {count} times")
    for word in words:
        if word not in clues:
            problems.append(f"{word} is on the board but has no clue")
    for word, (_, question, where) in clues.items():
        if word not in words:
            problems.append(f"{where}: {word} is not on the board")
        if len(question.replace("...", "").split()) > MAX_CLUE_WORDS:
            problems.append(f"{where}: the question is longer than {MAX_CLUE_WORDS} words")
        if re.search("[\u064b-\u0652\u0640]", question):
            problems.append(f"{where}: the question carries vowel marks or tatweel")
    if problems:
        raise GridError(f"{path}: " + "; ".join(problems))
    return {
        "HorizontalCareaux": width,
        "VerticalCareaux": len(rows),
        "Number": number,
        "TypeCareau": [code for row in codes for code in row],
        "CareauxToUse": [" ".join(str(r * width + c) for r, c in slot.cells)
                         for slot in questions],
        "Question": [clues[w][1] for w in words],
        "Answer": [clues[w][0] for w in words],
        "PhotosNames": [],
        "Phota": [],
        "url": [],
    }, slots


def grid_files():
    levels = []
    for level in range(LEVELS):
        folder = os.path.join(HERE, f"level{level}")
        found = []
        if os.path.isdir(folder):
            for name in os.listdir(folder):
                match = re.fullmatch(r"grid(\d+)\.txt", name)
                if match:
                    found.append((int(match.group(1)), os.path.join(folder, name)))
        found.sort()
        if [n for n, _ in found] != list(range(len(found))):
            raise GridError(f"{folder}: grids must be numbered 0, 1, 2, ... without gaps")
        if not found:
            raise GridError(f"{folder}: no grid")
        levels.append(found)
    return levels


# Reading the written catalogue back, trusting nothing the builder knows.

def parse_arrow(name):
    match = re.fullmatch(r"([LRDU])([LRDU])?([123])?", name)
    if not match:
        return None
    step = {"L": (0, 1), "R": (0, -1), "D": (1, 0), "U": (-1, 0)}
    leave = step[match.group(1)]
    run = step[match.group(2) or match.group(1)]
    # The clue cell sits on the side the arrow comes from.
    return (-leave[0], -leave[1]), run, int(match.group(3) or 0)


def arrows_of(code):
    if code in ONE_ARROW_CODES:
        return [code]
    for spellings in TWO_ARROW_CODES:
        if code in spellings:
            return re.split(r"\s*-\s*", code)
    return []


def verify_grid(grid, where):
    problems = []
    width, height = grid["HorizontalCareaux"], grid["VerticalCareaux"]
    codes = grid["TypeCareau"]
    if width <= 0 or height <= 0 or len(codes) != width * height:
        return [f"{where}: {len(codes)} codes for {width} x {height} cells"]

    def place(i):
        return divmod(i, width)

    answer_cell = [code not in NOT_ANSWER for code in codes]
    owners = []
    for i, code in enumerate(codes):
        for q in range(QUESTIONS_OF.get(code, 0)):
            owners.append((i, q + 1, QUESTIONS_OF[code]))
    for key in ("CareauxToUse", "Question", "Answer"):
        if len(grid[key]) != len(owners):
            problems.append(f"{where}: {len(grid[key])} entries in {key} for "
                            f"{len(owners)} questions")
    if problems:
        return problems

    letters, used_arrows, words = {}, set(), Counter()
    horizontal_pairs, vertical_pairs, listed = set(), set(), set()
    for k, (clue, q, count) in enumerate(owners):
        text = grid["CareauxToUse"][k]
        label = f"{where} question {k}"
        if not re.fullmatch(r"\d+( \d+)*", text):
            problems.append(f"{label}: CareauxToUse '{text}' is not blank-separated numbers")
            continue
        cells = [int(t) for t in text.split(" ")]
        compact = grid["Answer"][k].replace(" ", "")
        words[compact] += 1
        if "  " in grid["Answer"][k] or grid["Answer"][k] != grid["Answer"][k].strip():
            problems.append(f"{label}: answer '{grid['Answer'][k]}' has stray blanks")
        if any(ch not in LETTERS for ch in compact):
            problems.append(f"{label}: answer '{compact}' has a letter the keyboard lacks")
        if not grid["Question"][k].strip():
            problems.append(f"{label}: empty question")
        if any(not (0 <= i < len(codes)) or not answer_cell[i] for i in cells):
            problems.append(f"{label}: {text} names a cell that takes no letter")
            continue
        if len(cells) != len(compact):
            problems.append(f"{label}: {len(cells)} cells for the {len(compact)} letters "
                            f"of {compact}")
            continue
        steps = {(place(b)[0] - place(a)[0], place(b)[1] - place(a)[1])
                 for a, b in zip(cells, cells[1:])}
        if len(steps) != 1 or steps.pop() not in ((0, 1), (1, 0)):
            problems.append(f"{label}: cells {text} are not one straight run")
            continue
        run = (0, 1) if cells[1] - cells[0] == 1 else (1, 0)
        for a, b in zip(cells, cells[1:]):
            (horizontal_pairs if run == (0, 1) else vertical_pairs).add((a, b))
        for i, ch in zip(cells, compact):
            listed.add(i)
            if letters.setdefault(i, ch) != ch:
                problems.append(f"{label}: cell {i} expects {letters[i]} and {ch}")
        first = place(cells[0])
        clue_at = place(clue)
        match = None
        for name in arrows_of(codes[cells[0]]):
            offset, arrow_run, digit = parse_arrow(name)
            if (first[0] + offset[0], first[1] + offset[1]) != clue_at or arrow_run != run:
                continue
            if digit == q or (digit == 0 and count == 1):
                match = name
            elif digit == 0:
                facing = [other for other, (c2, _, _) in enumerate(owners) if c2 == clue
                          and grid["CareauxToUse"][other].split(" ")[0] == str(cells[0])]
                if facing == [k]:
                    match = name
        if match is None:
            problems.append(f"{label}: the code '{codes[cells[0]]}' of cell {cells[0]} "
                            f"has no arrow from question {q} of cell {clue} running that way")
        else:
            used_arrows.add((cells[0], match))
    for i, code in enumerate(codes):
        for name in arrows_of(code):
            if (i, name) not in used_arrows:
                problems.append(f"{where}: arrow {name} of cell {i} starts no answer")
        if answer_cell[i] and i not in listed:
            problems.append(f"{where}: answer cell {i} belongs to no answer")
        r, c = place(i)
        if answer_cell[i] and c + 1 < width and answer_cell[i + 1] \
                and (i, i + 1) not in horizontal_pairs:
            problems.append(f"{where}: cells {i} and {i + 1} are side by side in no answer")
        if answer_cell[i] and r + 1 < height and answer_cell[i + width] \
                and (i, i + width) not in vertical_pairs:
            problems.append(f"{where}: cells {i} and {i + width} are one above the other "
                            "in no answer")
    for word, count in words.items():
        if count > 1:
            problems.append(f"{where}: {word} is answered {count} times")
    return problems


def verify_catalogue(catalogue):
    problems = []
    levels = catalogue.get("level", [])
    if len(levels) != LEVELS:
        problems.append(f"{len(levels)} levels instead of {LEVELS}")
    keys = ["HorizontalCareaux", "VerticalCareaux", "Number", "TypeCareau", "CareauxToUse",
            "Question", "Answer", "PhotosNames", "Phota", "url"]
    for l, level in enumerate(levels):
        for n, grid in enumerate(level.get("chabaka", [])):
            where = f"level {l} grid {n}"
            if list(grid) != keys:
                problems.append(f"{where}: keys {list(grid)}")
                continue
            if grid["Number"] != n:
                problems.append(f"{where}: Number {grid['Number']}")
            problems.extend(verify_grid(grid, where))
    return problems


def verify_template(template, slots):
    levels = template.get("levelInfos", [])
    if len(levels) != LEVELS:
        return [f"progress template: {len(levels)} levels instead of {LEVELS}"]
    blank = {"CharactersSaved": [], "TotalCharacters": 0, "TotalCorrectCharacters": 0}
    for l, level in enumerate(levels):
        infos = level.get("chabakaInfos", [])
        if len(infos) < slots or any(info != blank for info in infos) \
                or any(list(info) != list(blank) for info in infos):
            return [f"progress template: level {l} needs {slots} not-started grids"]
    return []


def catalogue_text(catalogue):
    # One grid per line keeps a diff readable and the file plain JSON.
    lines = []
    for l, level in enumerate(catalogue["level"]):
        grids = [json.dumps(g, ensure_ascii=False, separators=(",", ":"))
                 for g in level["chabaka"]]
        lines.append('{"chabaka":[\n' + ",\n".join(grids) + "\n]}")
    return '{"level":[\n' + ",\n".join(lines) + "\n]}\n"


def grid_stats(grid, slots):
    codes = grid["TypeCareau"]
    letters = [i for i, code in enumerate(codes) if code not in NOT_ANSWER]
    counts = Counter()
    for slot in slots:
        for cell in slot.cells:
            counts[cell] += 1
    crossed = sum(1 for n in counts.values() if n > 1)
    arrows = Counter(code for code in codes if arrows_of(code))
    return (f"{grid['HorizontalCareaux']}x{grid['VerticalCareaux']} "
            f"{len(grid['Question'])} questions, {crossed}/{len(letters)} letters crossed, "
            f"blocked {codes.count('KK')}, arrows "
            + " ".join(f"{code}:{n}" for code, n in sorted(arrows.items())))


def main(argv):
    check_only = "--check" in argv
    stats = "--stats" in argv
    slots_per_level = 101
    if "--slots" in argv:
        slots_per_level = int(argv[argv.index("--slots") + 1])
    try:
        catalogue = {"level": []}
        for l, files in enumerate(grid_files()):
            grids = []
            for number, path in files:
                grid, slots = build_grid(path, number)
                grids.append(grid)
                if stats:
                    print(f"level {l} grid {number}: {grid_stats(grid, slots)}")
            catalogue["level"].append({"chabaka": grids})
    except GridError as error:
        print(error, file=sys.stderr)
        return 1
    template = {"levelInfos": [
        {"chabakaInfos": [{"CharactersSaved": [], "TotalCharacters": 0,
                           "TotalCorrectCharacters": 0}] * slots_per_level}
        for _ in catalogue["level"]]}
    text = catalogue_text(catalogue)
    template_text = json.dumps(template, separators=(",", ":"))
    problems = verify_catalogue(json.loads(text))
    if check_only:
        for path, expected in ((CATALOGUE, text), (TEMPLATE, template_text)):
            if not os.path.exists(path):
                problems.append(f"{path} is missing")
                continue
            with open(path, encoding="utf-8") as f:
                written = f.read()
            if written != expected:
                problems.append(f"{path} is not what the drawings give: run build.py")
        if os.path.exists(CATALOGUE) and os.path.exists(TEMPLATE):
            with open(CATALOGUE, encoding="utf-8") as f:
                problems.extend(verify_catalogue(json.load(f)))
            with open(TEMPLATE, encoding="utf-8") as f:
                problems.extend(verify_template(json.load(f), slots_per_level))
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    if not check_only:
        os.makedirs(os.path.dirname(CATALOGUE), exist_ok=True)
        with open(CATALOGUE, "w", encoding="utf-8") as f:
            f.write(text)
        with open(TEMPLATE, "w", encoding="utf-8") as f:
            f.write(template_text)
    total = sum(len(level["chabaka"]) for level in catalogue["level"])
    print(f"{len(catalogue['level'])} levels, {total} grids: sound")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
