"""Tests of the word list checker: each bad line must be caught, sound ones pass."""

import os
import shutil
import tempfile
import unittest

import check

HEADER = "# answer<TAB>grade<TAB>clues\n"


def problems_for(text):
    problems = []
    check.parse_line(text, "t.tsv", 1, problems)
    return problems


class LineChecks(unittest.TestCase):
    def test_sound_lines_pass(self):
        for line in ["من\t1\tحرف جر",
                     "بيت لحم\t2\tمدينة كنيسة المهد",
                     "أسد\t1\tملك الغابة|ليث",
                     "مؤتمر\t2\tاجتماع كبير",
                     "دودة\t1\t... القز",
                     "مرصد\t2\tموقع المنظار الفلكي",
                     "راع\t1\tحارس القطيع",
                     "عادي\t1\tمألوف",
                     "عين\t1\tعضو البصر|جاسوس~3"]:
            with self.subTest(line=line):
                self.assertEqual(problems_for(line), [])

    def test_faulty_lines_are_caught(self):
        cases = [
            ("two columns", "من\t1", "3 tab-separated"),
            ("grade out of range", "من\t4\tحرف جر", "grade"),
            ("vowel mark", "مِن\t1\tحرف جر", "U+0650"),
            ("persian letter", "پل\t1\tجسر", "U+067E"),
            ("latin letter", "ab\t1\tحرف", "letters not on the keyboard"),
            ("one letter", "و\t1\tحرف عطف", "has 1 letters"),
            ("taa marbuta inside", "مدرةسة\t1\tدار العلم", "inside a word"),
            ("alef maqsura inside", "مستشىفى\t1\tدار العلاج", "inside a word"),
            ("hamza seat at start", "ئسد\t1\tليث", "starts with a hamza"),
            ("ten letters", "مستشفيات كبيرة\t1\tدور", "letters, allowed"),
            ("three words", "أبو عبد الله\t1\tكنية", "more than 2 words"),
            ("double blank", "بيت  لحم\t1\tمدينة", "stray blanks"),
            ("one-letter word", "و لد\t1\tصبي", "at least 2 letters"),
            ("empty clue", "قلم\t1\tأداة الكتابة|", "empty clue"),
            ("latin clue", "قلم\t1\tpen", "Latin"),
            ("marked clue", "قلم\t1\tأداةُ الكتابة", "vowel mark"),
            ("long clue", "قلم\t1\tأداة نكتب بها على الورق كل يوم", "longer than"),
            ("same clue twice", "قلم\t1\tأداة الكتابة|أداة الكتابة", "same clue twice"),
            ("clue is answer", "قلم\t1\tقلم", "contains its answer"),
            ("clue holds answer", "كتاب\t1\tجمعه كتب وكتابات", "contains its answer"),
            ("clue holds answer with article", "قلم\t1\tمثل القلم", "contains its answer"),
            ("hamza seat differs", "أسد\t1\tاسد الغابة", "contains its answer"),
            ("clue holds word of two", "بيت لحم\t1\tمدينة اللحم", "contains its answer"),
            ("clue shares the root", "مرصد\t2\tمكان رصد النجوم", "shares the root رصد"),
            ("plural clued by its singular", "أسعار\t1\tجمع سعر", "shares the root سعر"),
            ("hollow root of a short answer", "نم\t1\tفعل أمر من النوم", "shares the root نم"),
            ("derived noun and verb", "مطار\t1\tمهبط الطائرات", "shares the root"),
            ("indefinite ya kept", "راعي\t1\tحارس القطيع", "written راع"),
            ("indefinite ya kept in a plural", "ليالي\t1\tأمسيات", "written ليال"),
            ("clue graded below its answer", "أصيل\t2\tعريق~1", "graded below"),
        ]
        for name, line, expected in cases:
            with self.subTest(name):
                found = problems_for(line)
                self.assertTrue(any(expected in p for p in found), found)

    def test_short_answer_inside_a_longer_word_is_not_a_give_away(self):
        self.assertEqual(problems_for("من\t1\tبسم الله الرحمن"), [])
        self.assertEqual(problems_for("يد\t1\tعضو التجديد"), [])


class FolderChecks(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.folder)

    def write(self, name, text):
        with open(os.path.join(self.folder, name), "w", encoding="utf-8") as f:
            f.write(text)

    def run_check(self):
        problems = []
        entries = check.read_list(self.folder, problems)
        check.check_duplicates(entries, problems)
        return entries, problems

    def test_duplicate_across_files_and_across_blank_are_caught(self):
        self.write("a.tsv", HEADER + "بيت لحم\t1\tمدينة المهد\nقلم\t1\tأداة الكتابة\n")
        self.write("b.tsv", HEADER + "قلم\t2\tيبرى\nبيتلحم\t1\tمدينة\n")
        _, problems = self.run_check()
        self.assertEqual(len([p for p in problems if "already listed" in p]), 2, problems)

    def test_file_without_header_and_review_file_is_skipped(self):
        self.write("a.tsv", "قلم\t1\tأداة الكتابة\n")
        self.write(check.REVIEW_FILE, "# review\nقلم\tkept\tx\n")
        entries, problems = self.run_check()
        self.assertEqual([e.answer for e in entries], ["قلم"])
        self.assertTrue(any("first line" in p for p in problems), problems)

    @unittest.skipIf(shutil.which("hunspell") is None, "hunspell not installed")
    def test_hunspell_rejection_needs_a_verdict_and_keeps_it(self):
        self.write("a.tsv", HEADER + "كتابب\t1\tخطأ مطبعي\nكتاب\t1\tمؤلف\n")
        entries, problems = self.run_check()
        check.check_hunspell(self.folder, entries, problems)
        self.assertTrue(any("hunspell rejects كتابب" in p for p in problems), problems)

        review = os.path.join(self.folder, check.REVIEW_FILE)
        with open(review, encoding="utf-8") as f:
            self.assertIn("كتابب\t\t", f.read())
        self.write(check.REVIEW_FILE, "# review\nكتابب\tkept\ttest word\nقديم\tdropped\tno longer used\n")
        problems = []
        check.check_hunspell(self.folder, entries, problems)
        self.assertEqual(problems, [])
        with open(review, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("كتابب\tkept\ttest word", text)
        self.assertIn("قديم\tdropped\tno longer used", text)

    @unittest.skipIf(shutil.which("hunspell") is None, "hunspell not installed")
    def test_word_marked_dropped_but_still_listed_fails(self):
        self.write("a.tsv", HEADER + "كتابب\t1\tخطأ مطبعي\n")
        self.write(check.REVIEW_FILE, "# review\nكتابب\tdropped\tmisspelt\n")
        entries, problems = self.run_check()
        check.check_hunspell(self.folder, entries, problems)
        self.assertTrue(any("marked dropped" in p for p in problems), problems)


if __name__ == "__main__":
    unittest.main()
