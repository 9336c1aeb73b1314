#!/usr/bin/env python3
"""Checks the word and clue list that feeds the grid generator.

Usage: check.py [--no-hunspell] [--stats] [FOLDER]
       check.py --catalogue FILE...

Every *.tsv file of FOLDER (default: this script's folder) except the
hunspell review is read. Exit status 0 means the whole list is sound; every
problem is printed as FILE:LINE: message.

With --catalogue, every grid of each catalogue is read instead: no clue may
equal, contain or share a root with its own answer or another answer of its
grid, no two answers of a grid may be forms of one word, and a clue in a
double or triple clue cell may not be longer than a half cell shows.
"""

import functools
import os
import re
import shutil
import subprocess
import sys
from collections import Counter, defaultdict

KEYBOARD = set("ابتثجحخدذرزسشصضطظعغفقكلمنهويةىأإآءؤئ")
MIN_LETTERS = 2
MAX_LETTERS = 9
MAX_WORDS = 2
MAX_CLUE_WORDS = 5
# A double or triple clue cell shows a clue in a half or a third of a cell;
# only clues this short may stand there.
HALF_CELL_CHARS = 16
GRADES = {"1", "2", "3"}
# A word ends in taa marbuta or alef maqsura and never has them inside; it
# never starts with a hamza on waw or ya or on the line.
WORD_END_ONLY = set("ةى")
NEVER_FIRST = set("ؤئء")
REVIEW_FILE = "hunspell-review.tsv"
VERDICTS = {"kept", "fixed", "dropped"}

# Letters that a reader takes as the same letter when judging whether a clue
# gives its answer away: hamza seats, taa marbuta and alef maqsura.
LOOSE_LETTERS = str.maketrans({"أ": "ا", "إ": "ا", "آ": "ا", "ة": "ه", "ى": "ي"})
HARAKAT = re.compile("[\u064b-\u0652\u0670\u0640]")
CLITICS = ("وبال", "وال", "بال", "فال", "كال", "لل", "ال", "و", "ف", "ب", "ل", "ك")
LATIN = re.compile("[A-Za-z]")
# A clue may carry its own grade after a tilde (a rare meaning of an easy
# word: "عين	1	جاسوس~3"); without one it has the grade of its entry.
CLUE_GRADE = re.compile(r"~([123])$")

# Root heuristic. Arabic words of one root share their consonants once the
# clitics, the inflection endings, the derivation prefixes and the weak letters
# are taken off (مرصد, رصد; أسعار, سعر; النوم, نم). It over-reaches now and
# then, which for a clue only means writing it another way.
ROOT_PREFIXES = ("وبال", "وال", "بال", "فال", "كال", "لل", "ال", "و", "ف", "ب", "ل", "ك")
ROOT_SUFFIXES = ("اتها", "اتهم", "تان", "تين", "تها", "تهم", "ات", "ون", "ين", "ان", "ها", "هم", "هن",
                 "كم", "نا", "ية", "ه", "ي", "ك")
DERIVATION_PREFIXES = ("است", "مست", "مت", "من", "م", "ت", "ا", "ي", "ن")
WEAK_LETTERS = set("اويءئؤ")

# The indefinite form of a word whose last root letter is weak drops its ya
# (راع, ناد, ليال, أغان): the list spells every such word that way. These end
# in a ya that belongs to them (relative adjectives, names, verbs, particles).
KEPT_FINAL_YA = {
    "عاجي", "مالي", "هاني", "سامي", "رامي", "فادي", "شامي", "عادي", "بالي",
    "سماوي", "عنابي", "ترابي", "ملاوي", "رمادي", "عكاوي", "زبادي", "حوالي", "هوائي", "خماسي",
    "سداسي", "عراقي", "عماني", "كناري", "ثنائي", "ثلاثي", "رباعي", "سباعي", "يداوي", "ضبابي",
    "روائي", "رياضي", "فخاري", "نهائي", "حرامي",
}
DEFECTIVE_SHAPES = (re.compile("^[^ ]ا[^ ]ي$"), re.compile("^[^ ]{2}ا[^ ]ي$"))


class Entry:
    def __init__(self, answer, grade, clues, path, line):
        self.answer = answer
        self.grade = grade
        self.clues = clues
        self.path = path
        self.line = line

    @property
    def compact(self):
        return self.answer.replace(" ", "")


def loose(text):
    return HARAKAT.sub("", text).translate(LOOSE_LETTERS)


def clue_words(clue):
    return [w for w in re.split(r"[\s\.\,\،\؟\?\!\:\(\)\"«»\-]+", clue) if w]


def word_forms(word):
    """The word with any leading article or one-letter clitic removed."""
    forms = {word}
    for clitic in CLITICS:
        if word.startswith(clitic) and len(word) - len(clitic) >= 2:
            forms.add(word[len(clitic):])
    return forms


def gives_away(answer, clue):
    """True when the clue equals or contains the answer (or one of its words).

    Long words are looked for anywhere in the clue, so a derived form such as
    a plural still counts; short words only as whole words, with clitics
    removed, because two or three letters turn up inside unrelated words.
    """
    clue_l = loose(clue)
    answer_l = loose(answer)
    if clue_l.replace(" ", "") == answer_l.replace(" ", ""):
        return True
    parts = [answer_l.replace(" ", "")] + (answer_l.split() if " " in answer_l else [])
    clue_forms = set()
    for w in clue_words(clue_l):
        clue_forms |= word_forms(w)
    for part in parts:
        if len(part) >= 4 and part in clue_l.replace(" ", ""):
            return True
        if len(part) >= 3 and part in clue_forms:
            return True
        if len(part) == 2 and part == answer_l.replace(" ", "") and part in clue_forms:
            return True
    return False


@functools.lru_cache(maxsize=None)
def stems(word):
    """The word without its clitics and inflection endings, in every way they come off."""
    w = loose(word)
    bases = {w}
    bases |= {w[len(p):] for p in ROOT_PREFIXES if w.startswith(p) and len(w) - len(p) >= 2}
    bases |= {b[:-len(s)] for b in list(bases) for s in ROOT_SUFFIXES
              if b.endswith(s) and len(b) - len(s) >= 2}
    return frozenset(bases)


@functools.lru_cache(maxsize=None)
def root_keys(word):
    """The consonant skeletons a word may have as a form of some root.

    Each maps to whether weak letters were taken out to reach it: a two-letter
    skeleton found that way is a hollow or defective root (طار, نوم, رعى),
    not a two-letter word such as من. Cached, so callers must not change it.
    """
    bases = set(stems(word))
    keys = {}
    # The stem itself, for roots whose letters are mostly weak (رواية, روايات).
    for b in bases:
        if len(b) >= 3:
            keys["=" + b] = False
    # A root whose first letter is waw loses it in some forms (وصل, صل).
    assimilated = {b[1:] for b in bases if b.startswith("و") and len(b) >= 3}
    bases |= {b[len(d):] for b in list(bases) for d in DERIVATION_PREFIXES
              if b.startswith(d) and len(b) - len(d) >= 3}
    for b in sorted(assimilated):
        keys[b] = True
    for b in sorted(bases):
        skeleton = b[0] + "".join(c for c in b[1:] if c not in WEAK_LETTERS)
        skeleton = skeleton.replace("ء", "")
        # A broken plural can repeat a root letter (دبوس, دبابيس): once is enough.
        collapsed = "".join(c for i, c in enumerate(skeleton) if i == 0 or c != skeleton[i - 1])
        for form in {skeleton, collapsed}:
            if 2 <= len(form) <= 4:
                keys[form] = keys.get(form, False) or len(form) < len(b)
    return keys


def shared_root(answer, clue):
    """A root the clue shares with its answer, or None.

    Two-letter skeletons are common by chance, so they count for short answers
    (نم and النوم), where they are the whole word, and otherwise only when both
    words reach them by losing weak letters (مطار and الطائرات).
    """
    keys = {}
    for part in answer.split():
        for key, weak in root_keys(part).items():
            keys[key] = keys.get(key, False) or weak
    short = len(answer.replace(" ", "")) <= 3
    for w in clue_words(clue):
        whole = stems(w)
        for key, weak in sorted(root_keys(w).items()):
            if key not in keys:
                continue
            # A two-letter clue word (or stem) that is the collapsed root counts too
            # (تل for تلال, حبة for حبوب).
            if len(key) >= 3 or short or (keys[key] and (weak or key in whole)):
                return key.lstrip("=")
    return None


def same_root(a, b):
    """Two answers are forms of one word or of one root (رسم and يرسم)."""
    def keys_of(answer):
        keys = {}
        for part in answer.split():
            for key, weak in root_keys(part).items():
                keys[key] = keys.get(key, False) or weak
        return keys
    ka, kb = keys_of(a), keys_of(b)
    ca, cb = loose(a.replace(" ", "")), loose(b.replace(" ", ""))
    both_short = len(ca) <= 3 and len(cb) <= 3
    for key in sorted(set(ka) & set(kb)):
        if (len(key) >= 3 or (ka[key] and kb[key]) or both_short or (ka[key] and cb == key)
                or (kb[key] and ca == key)):
            return key.lstrip("=")
    return None


SINGLE_QUESTION_CODES = {"A", "QNA", "QNAA", "QNB", "QNBB"}


def question_cells(codes):
    """Per question of a grid, in question order: the code of its clue cell."""
    cells = []
    for code in codes:
        if code in SINGLE_QUESTION_CODES:
            cells.append(code)
        elif code == "B":
            cells += ["B", "B"]
        elif code == "C":
            cells += ["C", "C", "C"]
    return cells


def grid_problems(grid):
    """What makes one grid clue itself, as messages."""
    problems = []
    answers = grid.get("Answer", [])
    questions = grid.get("Question", [])
    cells = question_cells(grid.get("TypeCareau", []))
    count = min(len(cells), len(answers), len(questions))
    for k in range(count):
        clue = questions[k]
        if cells[k] in ("B", "C") and len(clue) > HALF_CELL_CHARS:
            problems.append(f"clue {clue!r} is longer than {HALF_CELL_CHARS} characters in a half cell")
        for j in range(count):
            whose = "its answer" if j == k else "the answer"
            if gives_away(answers[j], clue):
                problems.append(f"clue {clue!r} (for {answers[k]}) contains {whose} {answers[j]}")
            elif shared_root(answers[j], clue):
                problems.append(f"clue {clue!r} (for {answers[k]}) shares a root with {whose} {answers[j]}")
        for j in range(k + 1, count):
            if same_root(answers[k], answers[j]):
                problems.append(f"answers {answers[k]} and {answers[j]} are forms of one word")
    return problems


def check_catalogue(path):
    import json
    with open(path, encoding="utf-8") as f:
        catalogue = json.load(f)
    problems = []
    grids = 0
    for level_number, level in enumerate(catalogue.get("level", [])):
        for grid_number, grid in enumerate(level.get("chabaka", [])):
            grids += 1
            for p in grid_problems(grid):
                problems.append(f"{path}: level {level_number} grid {grid_number}: {p}")
    return grids, problems


def defective_spelling(answer):
    """The indefinite spelling when the answer keeps a ya it should drop."""
    if answer in KEPT_FINAL_YA or " " in answer:
        return None
    if any(shape.match(answer) for shape in DEFECTIVE_SHAPES):
        return answer[:-1]
    return None


def split_clue(clue, grade):
    """The clue text and its grade (its own after a tilde, else the entry's)."""
    match = CLUE_GRADE.search(clue)
    if match:
        return clue[:match.start()], int(match.group(1))
    return clue, grade


def parse_line(text, path, number, problems):
    fields = text.split("\t")
    where = f"{path}:{number}"
    if len(fields) != 3:
        problems.append(f"{where}: expected 3 tab-separated columns, found {len(fields)}")
        return None
    answer, grade, clue_field = fields
    ok = True
    if answer != answer.strip() or "  " in answer or not answer:
        problems.append(f"{where}: answer has stray blanks: {answer!r}")
        ok = False
    words = answer.split(" ")
    if len(words) > MAX_WORDS:
        problems.append(f"{where}: answer has more than {MAX_WORDS} words: {answer}")
        ok = False
    bad = sorted({c for c in answer.replace(" ", "") if c not in KEYBOARD})
    if bad:
        names = " ".join(f"U+{ord(c):04X}" for c in bad)
        problems.append(f"{where}: letters not on the keyboard in {answer!r}: {names}")
        ok = False
    letters = len(answer.replace(" ", ""))
    if not MIN_LETTERS <= letters <= MAX_LETTERS:
        problems.append(f"{where}: {answer} has {letters} letters, allowed {MIN_LETTERS}..{MAX_LETTERS}")
        ok = False
    for w in words:
        if any(c in WORD_END_ONLY for c in w[:-1]):
            problems.append(f"{where}: taa marbuta or alef maqsura inside a word in {answer}")
            ok = False
        if w and w[0] in NEVER_FIRST:
            problems.append(f"{where}: a word of {answer} starts with a hamza that needs a seat or alef")
            ok = False
    if len(words) > 1 and any(len(w) < 2 for w in words):
        problems.append(f"{where}: each word of {answer} needs at least 2 letters")
        ok = False
    if grade not in GRADES:
        problems.append(f"{where}: grade must be 1, 2 or 3, found {grade!r}")
        return None
    indefinite = defective_spelling(answer)
    if indefinite:
        problems.append(f"{where}: {answer} is written {indefinite}, without the final ya, like every "
                        f"indefinite word of a weak last root letter")
        ok = False
    clues = []
    for field in clue_field.split("|"):
        clue, clue_grade = split_clue(field, int(grade))
        clues.append(clue)
        if clue_grade < int(grade):
            problems.append(f"{where}: clue {clue!r} is graded below its answer ({clue_grade} < {grade})")
            ok = False
        if not clue or clue != clue.strip():
            problems.append(f"{where}: empty clue or clue with stray blanks in {clue_field!r}")
            ok = False
            continue
        if HARAKAT.search(clue):
            problems.append(f"{where}: vowel mark or tatweel in clue {clue!r}")
            ok = False
        if LATIN.search(clue):
            problems.append(f"{where}: Latin letters in clue {clue!r}")
            ok = False
        counted = [w for w in clue.split() if re.search(r"[\u0621-\u064a]", w)]
        if len(counted) > MAX_CLUE_WORDS:
            problems.append(f"{where}: clue longer than {MAX_CLUE_WORDS} words: {clue}")
            ok = False
        if gives_away(answer, clue):
            problems.append(f"{where}: clue {clue!r} contains its answer {answer}")
            ok = False
        elif shared_root(answer, clue):
            problems.append(f"{where}: clue {clue!r} shares the root {shared_root(answer, clue)} "
                            f"of its answer {answer}")
            ok = False
    if len(set(clues)) != len(clues):
        problems.append(f"{where}: the same clue twice for {answer}")
        ok = False
    return Entry(answer, int(grade), clues, path, number) if ok else None


def read_list(folder, problems):
    entries = []
    files = sorted(f for f in os.listdir(folder) if f.endswith(".tsv") and f != REVIEW_FILE)
    if not files:
        problems.append(f"{folder}: no .tsv files")
    for name in files:
        path = os.path.join(folder, name)
        with open(path, encoding="utf-8") as f:
            raw = f.read()
        lines = raw.split("\n")
        if not lines or not lines[0].startswith("#"):
            problems.append(f"{name}:1: the first line must be a '#' comment describing the columns")
        for number, text in enumerate(lines, start=1):
            if text.endswith("\r"):
                problems.append(f"{name}:{number}: carriage return at end of line")
                text = text[:-1]
            if not text or text.startswith("#"):
                continue
            entry = parse_line(text, name, number, problems)
            if entry:
                entries.append(entry)
    return entries


def check_duplicates(entries, problems):
    seen = {}
    for e in entries:
        key = e.compact
        if key in seen:
            first = seen[key]
            problems.append(
                f"{e.path}:{e.line}: {e.answer} already listed at {first.path}:{first.line}; merge the clues")
        else:
            seen[key] = e


def hunspell_rejections(words):
    if shutil.which("hunspell") is None:
        raise RuntimeError("hunspell is not installed (Debian packages hunspell and hunspell-ar)")
    text = "\n".join(sorted(words)) + "\n"
    run = subprocess.run(["hunspell", "-d", "ar", "-l"], input=text.encode("utf-8"),
                         capture_output=True, check=False)
    if run.returncode != 0:
        raise RuntimeError("hunspell failed: " + run.stderr.decode("utf-8", "replace").strip())
    return {w for w in run.stdout.decode("utf-8").split("\n") if w}


def read_review(path, problems):
    review = {}
    if not os.path.exists(path):
        return review
    with open(path, encoding="utf-8") as f:
        for number, text in enumerate(f.read().split("\n"), start=1):
            if not text or text.startswith("#"):
                continue
            fields = text.split("\t")
            while len(fields) < 3:
                fields.append("")
            word, verdict, note = fields[0], fields[1], "\t".join(fields[2:])
            if verdict and verdict not in VERDICTS:
                problems.append(f"{REVIEW_FILE}:{number}: verdict must be kept, fixed or dropped: {verdict!r}")
            review[word] = (verdict, note)
    return review


def check_hunspell(folder, entries, problems):
    """Runs hunspell on every word and keeps the review file in step.

    Rows for current rejections keep their verdict; new rejections get an
    empty verdict, which fails the check until someone has judged them.
    Fixed and dropped rows stay as the record of what was changed.
    """
    words = set()
    for e in entries:
        words.update(e.answer.split(" "))
    try:
        rejected = hunspell_rejections(words)
    except RuntimeError as err:
        problems.append(str(err))
        return
    path = os.path.join(folder, REVIEW_FILE)
    review = read_review(path, problems)
    rows = {}
    for word in sorted(rejected):
        verdict, note = review.get(word, ("", ""))
        if verdict != "kept" or not note.strip():
            problems.append(f"{REVIEW_FILE}: hunspell rejects {word}: give it a verdict 'kept' with a reason, "
                            f"or fix or drop it in the list")
        if verdict in ("fixed", "dropped"):
            problems.append(f"{REVIEW_FILE}: {word} is marked {verdict} but is still in the list")
        rows[word] = (verdict, note)
    for word, (verdict, note) in review.items():
        if verdict in ("fixed", "dropped") and word not in words:
            rows[word] = (verdict, note)
    header = ("# Words of the list that hunspell -d ar rejects, with a verdict.\n"
              "# word<TAB>verdict (kept, fixed or dropped)<TAB>reason or replacement\n")
    body = "".join(f"{w}\t{v}\t{n}\n" for w, (v, n) in sorted(rows.items()))
    files_text = header + body
    old = None
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            old = f.read()
    if old != files_text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(files_text)


def print_stats(entries):
    by_grade = Counter(e.grade for e in entries)
    by_length = Counter(len(e.compact) for e in entries)
    two_words = sum(1 for e in entries if " " in e.answer)
    print("grades:", dict(sorted(by_grade.items())))
    print("lengths:", dict(sorted(by_length.items())))
    print("two-word answers:", two_words)
    shared = defaultdict(list)
    for e in entries:
        for clue in e.clues:
            shared[clue].append(e.answer)
    common = sorted(((len(a), c, a) for c, a in shared.items() if len(a) > 1), reverse=True)
    for count, clue, answers in common[:20]:
        print(f"clue shared by {count}: {clue} -> {' '.join(answers[:8])}")


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    if "--catalogue" in argv:
        total = 0
        for path in args:
            grids, problems = check_catalogue(path)
            for p in problems:
                print(p)
            print(f"{path}: {grids} grids, {len(problems)} problems")
            total += len(problems)
        return 1 if total or not args else 0
    folder = args[0] if args else os.path.dirname(os.path.abspath(__file__))
    problems = []
    entries = read_list(folder, problems)
    check_duplicates(entries, problems)
    if "--no-hunspell" not in argv:
        check_hunspell(folder, entries, problems)
    for p in problems:
        print(p)
    if "--stats" in argv:
        print_stats(entries)
    clues = sum(len(e.clues) for e in entries)
    print(f"{len(entries)} entries, {clues} clues, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
