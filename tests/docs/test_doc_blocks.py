"""How the docs test reads the documentation: which blocks it runs, the
commands and outputs of a transcript, and when a printed output has the
form the documentation shows."""

import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))
from doc_blocks import (output_matches, read_transcript, run_on_terminal,  # noqa: E402
                        runnable_blocks)

DOC = """# A page

```sh runnable needs:gnuplot
tractus analyse --preset AA --plot aa.png
```

```sh
cmake --build build
```

  ```console runnable exact
  $ tractus say "AA XX"   # status 2
  tractus: error: unknown phoneme
  ```

```matlab
Zandrel()
```

    ```sh runnable
    an indented code block's text
    ```

````markdown
```sh runnable
a fence inside a longer one
```
````
"""


def test_only_marked_blocks_run_with_their_language_words_and_place():
    blocks = runnable_blocks(DOC, "page.md")
    assert [(b.language, b.options, b.line) for b in blocks] == [
        ("sh", ["runnable", "needs:gnuplot"], 3), ("console", ["runnable", "exact"], 11)]
    assert blocks[0].needs == ["gnuplot"]
    assert blocks[0].text == "tractus analyse --preset AA --plot aa.png\n"
    assert blocks[1].text.startswith('$ tractus say "AA XX"')  # indentation of the fence dropped


@pytest.mark.parametrize("fence, message", [
    ("```json runnable", "must be one of sh, console, matlab, python, not 'json'"),
    ("```sh runnable quiet", "unknown word 'quiet'"),
    ("```sh runnable needs:", "unknown word 'needs:'"),
])
def test_a_marked_block_the_runner_cannot_run_is_refused(fence, message):
    with pytest.raises(ValueError, match=message):
        runnable_blocks(f"{fence}\necho\n```\n", "page.md")


def test_a_transcript_holds_commands_their_statuses_and_outputs():
    commands = read_transcript('$ tractus fit --formants 1,2,3 \\\n    --json\n{\n}\n'
                               '$ tractus say "AA XX"  # status 2\nerror\n$ true\n')
    assert [c.text for c in commands] == ["tractus fit --formants 1,2,3 \\\n    --json",
                                          'tractus say "AA XX"  # status 2', "true"]
    assert [c.status for c in commands] == [0, 2, 0]
    assert [c.output for c in commands] == [["{", "}"], ["error"], []]
    with pytest.raises(ValueError, match="starts with a '\\$ ' command"):
        read_transcript("output before any command\n$ true\n")


TABLE = ["Formant  Frequency (Hz)  Bandwidth (Hz)",
         "F1                727.0            33.9",
         "..."]


@pytest.mark.parametrize("printed, exact, matches", [
    # Numbers may change, the words and the layout may not.
    ("Formant  Frequency (Hz)  Bandwidth (Hz)\r\nF1   741.5   35\r\nF2  1100  49\r\n", False, True),
    ("Formant  Frequency (Hz)  Bandwidth (Hz)\nF1   727.0   33.9\n", True, True),
    ("Formant  Frequency (Hz)  Bandwidth (Hz)\nF1   741.5   33.9\n", True, False),
    ("Formant  Frequency (Hz)  Bandwidth\nF1   741.5   33.9\n", False, False),
    ("Formant  Frequency (Hz)  Bandwidth (Hz)\nF2   741.5   33.9\n", False, False),
    ("Formant  Frequency (Hz)  Bandwidth (Hz)\nF1   n/a   33.9\n", False, False),
    ("Formant  Frequency (Hz)  Bandwidth (Hz)\n", False, False),
])
def test_an_output_has_the_form_shown(printed, exact, matches):
    assert output_matches(TABLE, printed, exact) is matches


def test_dots_stand_for_any_text_and_nothing_shown_for_nothing_printed():
    shown = ["tractus: error: unknown phoneme 'XX'; known phonemes: AA AE ... (or a preset)"]
    assert output_matches(shown, "tractus: error: unknown phoneme 'XX'; known phonemes: "
                                 "AA AE AH B (or a preset)\n")
    assert not output_matches(shown, "tractus: error: unknown phoneme 'XX'\n")
    assert output_matches(["a", "...", "b"], "a\nb\n")
    assert output_matches(["a", "...", "b"], "a\nx\ny\nb\n")
    assert not output_matches(["a", "...", "b"], "a\nx\n")
    assert output_matches([], "")
    assert not output_matches([], "hello.wav: 0.758 s at 22050 Hz\n")


@pytest.mark.parametrize("shown, printed, matches", [
    # The length of a sound may move, the rate its file holds may not.
    ("hello.wav: 0.758 s at 22050 Hz", "hello.wav: 0.7 s at 22050 Hz", True),
    ("hello.wav: 0.758 s at 22050 Hz", "hello.wav: 0.758 s at 10000 Hz", False),
    ("hello.wav: 0.758 s at 22050 Hz", "hello.wav: 0.758 s at 220500 Hz", False),
    ("a.wav: 0.6 s at 44100 Hz, b.wav: 0.5 s at 10000 Hz",
     "a.wav: 0.61 s at 44100 Hz, b.wav: 0.52 s at 10000 Hz", True),
    ("a.wav: 0.6 s at 44100 Hz, b.wav: 0.5 s at 10000 Hz",
     "a.wav: 0.6 s at 44100 Hz, b.wav: 0.5 s at 22050 Hz", False),
    # Other numbers before Hz are measurements, and stay free.
    ("F1 at 727 Hz, F0 120 Hz", "F1 at 741 Hz, F0 118 Hz", True),
    ("hello.wav: ... s at 22050 Hz", "hello.wav: 0.758 s at 10000 Hz", False),
    ("hello.wav: ... s at 22050 Hz", "hello.wav: 0.758 s at 22050 Hz", True),
])
def test_a_reported_rate_is_the_one_shown(shown, printed, matches):
    assert output_matches([shown], printed + "\n") is matches


def test_a_command_prints_on_one_terminal_in_the_order_a_reader_sees():
    # Through a pipe the program's buffered output would come after its
    # errors; on a terminal every line comes when it is written.
    status, printed = run_on_terminal(
        "python3 -c \"import sys; print('result'); print('warning', file=sys.stderr); "
        "print('more'); sys.exit(3)\"", ".", None)
    assert status == 3
    assert printed.replace("\r\n", "\n") == "result\nwarning\nmore\n"
