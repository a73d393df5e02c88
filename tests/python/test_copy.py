"""tractus.copy and tractus.copy_batch: the copy the command line makes, a
batch equal to its recordings copied alone with a refusal kept in its
place, and the arguments refused with the core's reasons."""

import csv
import json
import math
import os
import pathlib
import subprocess
import wave

import numpy as np
import pytest

import tractus

tool = os.environ.get("TRACTUS_TOOL")


@pytest.fixture(scope="module")
def sentence():
    signal, rate, _ = tractus.say("HH AW1 AA1 R Y UW1 _ T AH0 D EY1", rate=16000)
    return signal, rate


def pcm16_samples(path):
    with wave.open(str(path)) as sound:
        return np.frombuffer(sound.readframes(sound.getnframes()), dtype="<i2") / 32768.0


@pytest.mark.skipif(not tool, reason="needs the command line")
def test_copy_gives_what_the_command_line_writes(tmp_path, sentence):
    signal, rate = sentence
    recording = tmp_path / "sentence.wav"
    with wave.open(str(recording), "wb") as sound:
        sound.setnchannels(1)
        sound.setsampwidth(2)
        sound.setframerate(rate)
        sound.writeframes(np.round(signal * 32767).astype("<i2").tobytes())
    subprocess.run([tool, "copy", str(recording), "-o", str(tmp_path / "copy.wav"), "--score-out",
                    str(tmp_path / "copy.json"), "--tracks", str(tmp_path / "copy.csv"), "-q"],
                   check=True, capture_output=True)
    copied = tractus.copy(pcm16_samples(recording), rate)
    assert copied.rate == rate
    np.testing.assert_allclose(copied.signal, pcm16_samples(tmp_path / "copy.wav"),
                               atol=1 / 32768 + 1e-9)
    score = json.loads((tmp_path / "copy.json").read_text())
    for mine in (copied.score, score):
        mine.pop("description")
    assert copied.score == score
    with open(tmp_path / "copy.csv", newline="") as table:
        rows = list(csv.DictReader(table))
    assert set(copied.frames) == set(rows[0])
    for name, values in copied.frames.items():
        assert len(values) == len(rows), name
        if name == "label":
            assert list(values) == [row[name] for row in rows]
            continue
        assert values.dtype == np.float64, name
        expected = [float(row[name]) if row[name] else math.nan for row in rows]
        np.testing.assert_array_equal(values, expected, err_msg=name)
    assert copied.speaker == "male"
    assert 0.9 <= copied.size <= 1.0
    assert copied.duration == pytest.approx(len(signal) / rate)
    assert "male" in repr(copied)


def test_a_batch_is_its_recordings_copied_alone_with_a_refusal_in_its_place(sentence):
    signal, rate = sentence
    child, child_rate, _ = tractus.say("AY1 W UH1 D", speaker="child", rate=22050)
    batch = tractus.copy_batch([(signal, rate), (np.zeros(8000), 16000), (child, child_rate)],
                               threads=2)
    assert len(batch) == 3
    refused = batch[1]
    assert isinstance(refused, tractus.CopyRefused) and isinstance(refused, ValueError)
    assert refused.index == 1
    assert "holds only silence" in str(refused)
    for entry, (alone_signal, alone_rate) in ((batch[0], (signal, rate)),
                                              (batch[2], (child, child_rate))):
        alone = tractus.copy(alone_signal, alone_rate, threads=1)
        assert isinstance(entry, tractus.CopyResult)
        assert entry.score == alone.score
        np.testing.assert_array_equal(entry.signal, alone.signal)
        assert entry.rate == alone_rate
    assert batch[2].speaker == "child"
    # One rate for every signal.
    same_rate = tractus.copy_batch([signal, signal], 16000, threads=2)
    assert same_rate[0].score == same_rate[1].score == batch[0].score


def test_refused_arguments_and_recordings_raise_the_reason_and_the_next_call_works(sentence):
    signal, rate = sentence
    expected = tractus.copy(signal, rate, speaker="male")
    noisy = signal.copy()
    noisy[10] = np.nan
    cases = [
        (lambda: tractus.copy(np.stack([signal, signal], axis=1), rate),
         "must be a 1-D array of samples"),
        (lambda: tractus.copy(signal, 16000.5), "rate must be a whole number of Hz"),
        (lambda: tractus.copy(signal, True), "rate must be a whole number of Hz"),
        (lambda: tractus.copy(signal, 4000),
         "the recording's rate must be within 8000..96000 Hz, it is 4000 Hz"),
        (lambda: tractus.copy(signal[:400], rate), "must last at least 0.05 s"),
        (lambda: tractus.copy(np.zeros(16000), rate), "holds only silence"),
        (lambda: tractus.copy(noisy, rate), "sample 11 of the recording is not a finite number"),
        (lambda: tractus.copy(["a"], rate), "must hold real numbers"),
        (lambda: tractus.copy(signal, rate, speaker="giant"),
         "unknown speaker 'giant' for a copy; the choices are auto, male, female, child"),
        (lambda: tractus.copy(signal, rate, sections=0),
         "sections must be a whole number from 1 to 40"),
        (lambda: tractus.copy(signal, rate, threads=0), "threads must be a whole number"),
        (lambda: tractus.copy_batch([signal]), "recording 0: give (signal, rate) pairs"),
        (lambda: tractus.copy_batch([(signal[:, None], rate)]), "recording 0 must be a 1-D"),
    ]
    for call, message in cases:
        with pytest.raises(ValueError, match=None) as refused:
            call()
        assert message in str(refused.value)
        again = tractus.copy(signal, rate, speaker="male")
        assert again.score == expected.score
