#!/usr/bin/env python3
"""Content figures of a catalogue, per level, as a Markdown table.

Usage: figures.py CATALOGUE [--words FOLDER]

Per level: grids, answers, mean and longest answer (letters, blanks not
counted), share of two-letter answers, the kinds of clues, how many clues an
answer shown more than once in the level carries on average, and (with the
word list) the mean grade of the clues shown. Below the table: how many
answers the whole catalogue shows more than once, and how many of those
always carry the same clue.
"""

import json
import os
import re
import sys
from collections import Counter, defaultdict

# How a clue reads, told from its wording; the first rule that matches wins.
KNOWLEDGE = re.compile(r"عاصمة|مدينة|دولة|بلد|نهر|جبل|بحر|جزيرة|شاعر|كاتب|مؤلف|رواية|ملحمة|عالم |مخترع|"
                       r"قائد|ملك |خليفة|صحابي|سورة|معركة|حضارة|إمبراطورية|فيلسوف|رسام|ملحن|مطرب|عيد|"
                       r"كوكب|عنصر|قارة|منتخب|عملة")
KINDS = [
    ("fill-in", lambda c: "..." in c),
    ("opposite", lambda c: re.match(r"^(ضد|عكس|نقيض)\b", c) is not None),
    ("letter-play", lambda c: re.search(r"مقلوب|مبعثر|بعثرة|حروف", c) is not None),
    ("synonym", lambda c: len(c.split()) == 1),
    ("knowledge", lambda c: KNOWLEDGE.search(c) is not None),
    ("definition", lambda c: True),
]


def kind(clue):
    for name, rule in KINDS:
        if rule(clue):
            return name
    return "definition"


def grades_of(folder):
    grades = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".tsv") or name == "hunspell-review.tsv":
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\n")
                if not line or line.startswith("#"):
                    continue
                answer, grade, clues = line.split("\t")
                for clue in clues.split("|"):
                    own = re.search(r"~([123])$", clue)
                    text = clue[:own.start()] if own else clue
                    grades[(answer, text)] = int(own.group(1)) if own else int(grade)
    return grades


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    if not args:
        print(__doc__)
        return 2
    words = argv[argv.index("--words") + 1] if "--words" in argv else None
    if words:
        args = [a for a in args if a != words]
    grades = grades_of(words) if words else None
    with open(args[0], encoding="utf-8") as f:
        catalogue = json.load(f)
    head = ["level", "grids", "answers", "mean length", "longest", "2 letters", "clues per reused answer"]
    head += [name for name, _ in KINDS]
    if grades is not None:
        head.append("mean clue grade")
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    whole_clues, whole_shown = defaultdict(set), Counter()
    for number, level in enumerate(catalogue.get("level", [])):
        lengths, kinds, clue_sets, shown, graded = [], Counter(), defaultdict(set), Counter(), []
        for grid in level.get("chabaka", []):
            for clue, answer in zip(grid.get("Question", []), grid.get("Answer", [])):
                lengths.append(len(answer.replace(" ", "")))
                kinds[kind(clue)] += 1
                clue_sets[answer].add(clue)
                shown[answer] += 1
                whole_clues[answer].add(clue)
                whole_shown[answer] += 1
                if grades is not None and (answer, clue) in grades:
                    graded.append(grades[(answer, clue)])
        if not lengths:
            continue
        reused = [len(clue_sets[a]) for a, n in shown.items() if n > 1]
        row = [str(number), str(len(level.get("chabaka", []))), str(len(lengths)),
               f"{sum(lengths) / len(lengths):.2f}", str(max(lengths)),
               f"{100 * sum(1 for n in lengths if n == 2) / len(lengths):.1f} %",
               f"{sum(reused) / len(reused):.2f}" if reused else "-"]
        row += [f"{100 * kinds[name] / len(lengths):.0f} %" for name, _ in KINDS]
        if grades is not None:
            row.append(f"{sum(graded) / len(graded):.2f}" if graded else "-")
        print("| " + " | ".join(row) + " |")
    reused = [a for a, n in whole_shown.items() if n > 1]
    print()
    print(f"{len(reused)} answers shown more than once in the catalogue, "
          f"{sum(1 for a in reused if len(whole_clues[a]) == 1)} of them always with the same clue")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
