"""The English data tools: the dictionary's derivation on small sources of
both formats, and the committed letter-to-sound rules against a fresh run
of their generator on the committed dictionary."""
import os
import pathlib
import subprocess
import sys

root = pathlib.Path(os.environ.get("TRACTUS_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
tools = root / "tools" / "english"


def run_tool(name, *arguments):
    subprocess.run([sys.executable, str(tools / name), *map(str, arguments)], check=True,
                   stdout=subprocess.DEVNULL)


def entries(path):
    return [line for line in path.read_text().splitlines() if not line.startswith("#")]


def test_the_npm_form_keeps_first_pronunciations_of_words_of_letters(tmp_path):
    source = tmp_path / "index.js"
    source.write_text(
        '/** @type {{ [word: string]: string }} */\n'
        'export const dictionary = {\n'
        '  "zoo": "Z UW1",\n'
        '  "a": "AH0",\n'
        '  "a(2)": "EY1",\n'
        '  "a.m.": "EY2 EH1 M",\n'
        '  "aalborg": "AO1 L B AO0 R G # place, danish",\n'
        '  "don\'t": "D OW1 N T",\n'
        '  "b2b": "B IY1 T UW1 B IY1",\n'
        '  "bad": "B AE D",\n'
        '  "Hello": "HH AH0 L OW1"\n'
        '}\n')
    target = tmp_path / "cmudict.txt"
    run_tool("make_lexicon.py", source, target)
    assert target.read_text().startswith("# The pronouncing dictionary")
    assert entries(target) == ["a AH0", "aalborg AO1 L B AO0 R G", "don't D OW1 N T",
                               "hello HH AH0 L OW1", "zoo Z UW1"]


def test_the_dictionarys_own_form_reads_alike(tmp_path):
    source = tmp_path / "cmudict.dict"
    source.write_text(";;; a comment\nzoo  Z UW1\nread R IY1 D\nread(2) R EH1 D\nx-ray EH1 K S R EY2\n")
    target = tmp_path / "cmudict.txt"
    run_tool("make_lexicon.py", source, target)
    assert entries(target) == ["read R IY1 D", "zoo Z UW1"]


def test_the_committed_rules_are_what_the_tool_makes(tmp_path):
    target = tmp_path / "letter_to_sound.txt"
    run_tool("make_letter_to_sound.py", root / "data" / "english" / "cmudict.txt", target)
    committed = root / "data" / "english" / "letter_to_sound.txt"
    assert target.read_text() == committed.read_text()
