"""The scores of the intelligibility benchmark: edit distances, the closed
test's tallies, and the checks of the word lists, on small fixtures."""

import json
import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from items import WordLists  # noqa: E402
from recognizer import grammar  # noqa: E402
from scoring import ClosedTally, OpenTally, edit_distance, spoken_phones  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


@pytest.mark.parametrize("reference, hypothesis, distance", [
    ("", "", 0),
    ("a b c", "a b c", 0),
    ("a b c", "a x c", 1),  # substitution
    ("a b c", "a c", 1),  # deletion
    ("a b c", "a b c d", 1),  # insertion
    ("a b c", "", 3),
    ("", "a b", 2),
    ("a b c d", "b c d a", 2),  # a moved: one deletion and one insertion
])
def test_edit_distance_counts_every_edit_once(reference, hypothesis,
                                              distance):
    assert edit_distance(reference.split(), hypothesis.split()) == distance


def test_spoken_phones_leave_out_silences_and_fillers():
    heard = ["SIL", "S", "+SPN+", "EY", "<sil>", "B", "+NSN+", "SIL"]
    assert spoken_phones(heard) == ["S", "EY", "B"]


FEATURES = {
    "P": ("bilabial", "stop", "voiceless"),
    "B": ("bilabial", "stop", "voiced"),
    "T": ("alveolar", "stop", "voiceless"),
    "S": ("alveolar", "fricative", "voiceless"),
}


def test_closed_tally_counts_answers_confusions_and_kept_features():
    tally = ClosedTally(FEATURES)
    tally.add("carrier", "initial", "P", "P")
    tally.add("carrier", "initial", "P", "B")  # voicing lost
    tally.add("alone", "final", "P", "T")  # place lost
    tally.add("alone", "final", "T", "S")  # manner lost
    tally.add("alone", "initial", "T", None)  # no word heard
    assert tally.percent("all") == pytest.approx(20.0)
    assert tally.percent("carrier") == pytest.approx(50.0)
    assert tally.percent("alone") == 0.0
    assert tally.percent("initial") == pytest.approx(100.0 / 3)
    # Four answers with a word: voicing kept in three, place and manner in
    # three; the missing answer counts for no feature.
    assert [tally.feature_percent(n) for n in ("voicing", "place", "manner")
            ] == pytest.approx([75.0, 75.0, 75.0])
    assert tally.consonant("P") == (1, 3, [("B", 1), ("T", 1)])
    assert tally.consonant("T") == (0, 2, [("S", 1), (None, 1)])
    assert tally.consonant("S") == (0, 0, [])


def test_open_tally_finds_words_and_scores_sentences_and_phones():
    tally = OpenTally()
    tally.add_word("carrier", "bat", ["say", "bat", "again"])
    tally.add_word("carrier", "cat", ["say", "bat", "again"])
    tally.add_sentence("the cat sat".split(), "a cat sat down".split())
    tally.add_phones(["K", "AE", "T"], ["K", "AE"])
    assert tally.word_percent("carrier") == pytest.approx(50.0)
    assert tally.word_percent("alone") is None
    # One substitution and one insertion over three words.
    assert tally.sentence_accuracy() == pytest.approx(100.0 / 3)
    assert tally.phone_error_rate() == pytest.approx(100.0 / 3)


def test_a_grammar_holds_the_candidates_inside_the_carrier():
    assert grammar(["bat", "cat"], "say", "again").endswith(
        "public <answer> = say ( bat | cat ) again;\n")
    assert grammar(["bat", "cat"]).endswith(
        "public <answer> = ( bat | cat );\n")


def write_lists(tmp_path, words, extra_word=("say", "S EY1")):
    lists = {
        "carrier": {"before": list(extra_word), "after": ["again",
                                                           "AH0 G EH1 N"]},
        "rhyme_sets": [{"name": "-at", "position": "initial",
                        "words": words}],
        "cvc_words": {},
        "cvc_short": [],
        "sentences": [],
        "consonants": {c: list(f) for c, f in FEATURES.items()},
    }
    path = tmp_path / "lists.json"
    path.write_text(json.dumps(lists))
    return WordLists(str(path))


DICTIONARY = {
    "say": [["S", "EY"]],
    "again": [["AH", "G", "EH", "N"], ["AH", "G", "EY", "N"]],
    "bat": [["B", "AE", "T"]],
    "pat": [["P", "AE", "T"]],
    "tat": [["T", "AE", "T"]],
    "sat": [["S", "AE", "T"]],
    "pad": [["P", "AE", "D"]],
}


def test_word_list_problems_are_named(tmp_path):
    good = {"bat": "B AE1 T", "pat": "P AE1 T", "tat": "T AE1 T",
            "sat": "S AE1 T"}
    assert write_lists(tmp_path, good).problems(DICTIONARY) == [
        "rhyme set -at has 4 words, not 6"
    ]
    problems = write_lists(tmp_path, {
        "bat": "B AE1 T", "pad": "P AE1 D", "sat": "S AE1 D",
        "tat": "T AE1 T", "cat": "K AE1 T", "pat": "B AE1 T"
    }).problems(DICTIONARY)
    assert problems == [
        "'sat' (S AE1 D) is not in the recognizer's dictionary with these "
        "phonemes",
        "'cat' (K AE1 T) is not in the recognizer's dictionary with these "
        "phonemes",
        "'pat' (B AE1 T) is not in the recognizer's dictionary with these "
        "phonemes",
        "the words of rhyme set -at differ in more than their initial "
        "consonant",
        "rhyme set -at repeats a consonant",
        "rhyme set -at: K is not among the consonants",
    ]


def test_the_benchmarks_lists_fit_the_installed_dictionary():
    from recognizer import model_files, read_dictionary
    dictionary_path = model_files()["dictionary"]
    if not os.path.exists(dictionary_path):
        pytest.skip("the recognizer's dictionary is not installed")
    lists = WordLists(os.path.join(HERE, "word_lists.json"))
    assert lists.problems(read_dictionary(dictionary_path)) == []
    short, full = lists.items("short"), lists.items("full")
    assert {item.text for item in short} <= {item.text for item in full}
    assert len(full) == len(set(full))
