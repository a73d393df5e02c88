"""One act, three front ends: `say` of the command line, Python and Octave gives one score and
one signal, raw and scaled alike, and each front end's score sounds through the others'
synthesis of a score (`tractus synth`, `tractus.synthesise_score`, `tractus_synthesise`, each
with the speaker whose nose an open velum couples) to the same samples."""

import json
import os
import subprocess

import numpy as np
import pytest

import tractus
from conftest import float_wav_samples

tool = os.environ.get("TRACTUS_TOOL")
octave = os.environ.get("TRACTUS_OCTAVE")
mex_dir = os.environ.get("TRACTUS_MEX_DIR")
needs_all = pytest.mark.skipif(not (tool and octave and mex_dir),
                               reason="needs the command line and Octave with the MEX files")


def command_line(*arguments):
    subprocess.run([tool, "--data", tractus.default_model_dir, *arguments, "--quiet"],
                   capture_output=True, text=True, check=True)


def octave_run(script, folder):
    """Runs `script` in Octave with the MEX files, in `folder`."""
    done = subprocess.run(
        [octave, "--no-gui", "--norc", "--no-history", "--quiet", "--no-window-system", "--eval",
         f"addpath('{mex_dir}'); cd('{folder}'); {script}"],
        capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr


@needs_all
@pytest.mark.parametrize("phonemes, speaker, rate",
                         [("HH AH0 L OW1", "male", 10000), ("AA M S IY~ N", "female", 22050)])
def test_say_and_its_score_sound_alike_in_every_front_end(tmp_path, phonemes, speaker, rate):
    # The command line: the raw and the scaled signal, the score, and the
    # score again through synth.
    score_file = tmp_path / "score.json"
    command_line("say", phonemes, "--speaker", speaker, "--rate", str(rate), "--raw", "--format",
                 "float", "-o", str(tmp_path / "raw.wav"), "--score-out", str(score_file))
    command_line("say", phonemes, "--speaker", speaker, "--rate", str(rate), "--format", "float",
                 "-o", str(tmp_path / "scaled.wav"))
    command_line("synth", str(score_file), "--speaker", speaker, "--rate", str(rate), "--raw",
                 "--format", "float", "-o", str(tmp_path / "synth.wav"))
    raw = float_wav_samples(tmp_path / "raw.wav")
    scaled = float_wav_samples(tmp_path / "scaled.wav")
    np.testing.assert_array_equal(float_wav_samples(tmp_path / "synth.wav"), raw)

    # Python.
    python_raw, given_rate, python_score = tractus.say(phonemes, speaker=speaker, rate=rate,
                                                       raw=True)
    assert given_rate == rate
    np.testing.assert_array_equal(python_raw, raw)
    np.testing.assert_array_equal(tractus.say(phonemes, speaker=speaker, rate=rate)[0], scaled)
    file_score = json.loads(score_file.read_text())
    assert {**python_score, "description": ""} == {**file_score, "description": ""}
    np.testing.assert_array_equal(tractus.synthesise_score(file_score, rate=rate, speaker=speaker),
                                  raw)
    np.testing.assert_array_equal(
        tractus.synthesise_score(python_score, rate=rate, speaker=speaker), raw)

    # Octave: tractus_say's score is the file form, and tractus_synthesise
    # sounds it, as it sounds the command line's score file.
    octave_run(
        f"[raw, score] = tractus_say('{phonemes}', 'speaker', '{speaker}', 'rate', {rate}, "
        "'raw', true); "
        f"scaled = tractus_say('{phonemes}', 'speaker', '{speaker}', 'rate', {rate}); "
        f"again = tractus_synthesise(score, 'rate', {rate}, 'speaker', '{speaker}'); "
        f"from_file = tractus_synthesise('{score_file}', 'Speaker', '{speaker}', 'rate', {rate}); "
        "names = {'raw', 'scaled', 'again', 'from_file'}; signals = {raw, scaled, again, from_file}; "
        "for k = 1:4, f = fopen([names{k} '.f32'], 'w'); fwrite(f, signals{k}, 'float32'); "
        "fclose(f); end; "
        "f = fopen('score.txt', 'w'); fputs(f, jsonencode(fieldnames(score))); fclose(f);",
        tmp_path)
    read = lambda name: np.fromfile(tmp_path / f"{name}.f32", dtype="<f4")
    np.testing.assert_array_equal(read("raw"), raw)
    np.testing.assert_array_equal(read("scaled"), scaled)
    np.testing.assert_array_equal(read("again"), raw)
    np.testing.assert_array_equal(read("from_file"), raw)
    fields = json.loads((tmp_path / "score.txt").read_text())
    assert fields == [key for key in ("description", "nss", "dx", "TAg0", "TAgP", "TF0", "velum",
                                      "turbulence", "area_functions") if key in file_score]


@needs_all
@pytest.mark.parametrize("text, speaker", [("Hello, world.", "male"), ("Is it 3.5?", "child")])
def test_a_text_and_its_segments_are_the_same_in_every_front_end(tmp_path, text, speaker):
    command_line("say", "--text", text, "--speaker", speaker, "--raw", "--format", "float", "-o",
                 str(tmp_path / "raw.wav"), "--labels", str(tmp_path / "labels.tsv"),
                 "--textgrid", str(tmp_path / "labels.TextGrid"))
    raw = float_wav_samples(tmp_path / "raw.wav")

    speech = tractus.say(text=text, speaker=speaker, raw=True)
    np.testing.assert_array_equal(speech.signal, raw)
    assert speech.label_table == (tmp_path / "labels.tsv").read_text()
    assert speech.textgrid == (tmp_path / "labels.TextGrid").read_text()

    octave_run(
        f"[raw, ~, segments] = tractus_say('text', '{text}', 'speaker', '{speaker}', 'raw', true); "
        "f = fopen('raw.f32', 'w'); fwrite(f, raw, 'float32'); fclose(f); "
        "f = fopen('segments.json', 'w'); fputs(f, jsonencode(segments)); fclose(f);",
        tmp_path)
    np.testing.assert_array_equal(np.fromfile(tmp_path / "raw.f32", dtype="<f4"), raw)
    from_octave = json.loads((tmp_path / "segments.json").read_text())
    assert [tractus.Segment(**s) for s in from_octave] == speech.segments
