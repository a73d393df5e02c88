"""tractus.say: phoneme strings and English text to signal, rate, score and
segments."""

import json
import pathlib

import numpy as np
import pytest

import tractus


def inputs_of(score):
    """The seven synthesis inputs of a score dict."""
    columns = score["area_functions"]
    return dict(
        nss=score["nss"],
        TAg0=np.array(score["TAg0"]).T,
        TAgP=np.array(score["TAgP"]).T,
        TF0=np.array(score["TF0"]).T,
        TAF1=np.array([[c["time_ms"], c["kind"], c["noise_offset"]] for c in columns]).T,
        TAF2=np.array([c["areas"] for c in columns]).T,
        dx=score["dx"],
    )


def test_say_gives_the_signal_of_its_score():
    signal, rate, score = tractus.say("HH AH0 L OW1", f0=[(0, 120), (300, 140)], tempo=1.2,
                                      raw=True)
    assert rate == 22050
    assert signal.dtype == np.float32
    assert len(signal) == int(22050 * score["TAg0"][-1][0] / 1000) + 1
    assert score["TF0"][0][:2] == [0, 120]
    assert score["description"] == "tractus.say HH AH0 L OW1"
    # The score is a score file's content, and synthesises to the same sound.
    assert json.loads(json.dumps(score))["nss"] == 17
    again = tractus.Synthesiser().synthesise(**inputs_of(score), rate=rate,
                                             turbulence=score["turbulence"])
    np.testing.assert_array_equal(again, signal)
    # Its noise sources are those of the score: with tollvex's the sound differs.
    cubic = tractus.Synthesiser().synthesise(**inputs_of(score), rate=rate)
    assert np.max(np.abs(cubic - signal)) > 0.01 * np.max(np.abs(signal))
    with pytest.raises(ValueError, match="turbulence"):
        tractus.Synthesiser().synthesise(**inputs_of(score), turbulence="laminar")


def test_a_nasal_opens_the_port_and_its_score_synthesises_again():
    signal, rate, score = tractus.say("AA M AA~", raw=True)
    assert max(b[1] for b in score["velum"]) > 0.0
    through_json = json.loads(json.dumps(score))
    np.testing.assert_array_equal(tractus.synthesise_score(through_json, rate=rate), signal)
    velum = np.array(score["velum"]).T
    np.testing.assert_array_equal(
        tractus.Synthesiser().synthesise(**inputs_of(score), rate=rate, velum=velum,
                                         turbulence=score["turbulence"]), signal)
    # Without the velum the same tract is oral, and sounds otherwise.
    oral = tractus.Synthesiser().synthesise(**inputs_of(score), rate=rate,
                                            turbulence=score["turbulence"])
    assert np.max(np.abs(oral - signal)) > 0.01 * np.max(np.abs(signal))
    assert "velum" not in tractus.say("AA P AA")[2]


def test_say_takes_the_contour_as_text_or_pairs_and_the_voice_by_name():
    as_text = tractus.say("AA:300", f0="0:110,300:90")[0]
    np.testing.assert_array_equal(tractus.say("AA:300", f0=[(0, 110), (300, 90)])[0], as_text)
    breathy = tractus.say("AA:300", voice="breathy", f0="0:110,300:90")[2]
    assert breathy["TAg0"][1][1] > 0.0
    assert tractus.say("AA:300")[2]["TAg0"][1][1] == 0.0  # modal: no leak


@pytest.mark.parametrize(
    "arguments, message",
    [
        (dict(phonemes="AA XX"), "unknown phoneme 'XX' at position 2; known phonemes: AA"),
        (dict(phonemes="AA N~"), "'N~' at position 2: only vowels and diphthongs are nasalised"),
        (dict(phonemes="  "), "the text is empty"),
        (dict(phonemes="AA:x"), "malformed duration 'AA:x' at position 1"),
        (dict(phonemes="AA", f0="0:120,100:2000"), "lies outside 40 to 1000 Hz"),
        (dict(phonemes="AA", f0="0:120,100"), "malformed F0 breakpoint '100'"),
        (dict(phonemes="AA", f0=[120, 140]), "list of (ms, Hz) pairs"),
        (dict(phonemes="AA", voice="husky"), "unknown voice 'husky'"),
        (dict(phonemes="AA", tempo=0), "tempo"),
        (dict(phonemes="AA", rate=11025), "11025 Hz is not offered"),
        (dict(phonemes="AA", rate=22050.5), "rate must be a whole number of Hz"),
        (dict(phonemes="AA", sections=17.5), "the section count must be a whole number from 1 to 40"),
        (dict(phonemes="AA", vowel_ms=5), "the time per vowel must lie between 20 and 10000 ms"),
        (dict(phonemes="AA IY", vowel_ms=100, transition_ms=60), "at most half the time per vowel"),
        (dict(phonemes="AA", tempo=4.5), "the tempo must lie between 0.25 and 4"),
        (dict(phonemes="AA", raw="no"), "raw must be true or false (or 1 or 0)"),
        (dict(phonemes="AA", raw=2), "raw must be true or false (or 1 or 0)"),
        (dict(phonemes="AA", speaker="giant"), "known speakers: male, female, child"),
        (dict(phonemes="AA", model_dir="/nonexistent"), "no data/presets.json"),
    ],
)
def test_say_refuses_bad_input_and_the_next_call_still_works(arguments, message):
    good = tractus.say("AA P AA")[0]
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        tractus.say(**arguments)
    np.testing.assert_array_equal(tractus.say("AA P AA")[0], good)


# A NUL would end the string where the core reads it as a C string, and the
# rest would be dropped unseen: every string argument is refused whole, the
# NUL's place counted in characters from 1, in the words of every front end.
@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: tractus.say("AA\x00IY UW"), "phonemes holds a NUL character at position 3"),
        (lambda: tractus.say(phonemes="\x00"), "phonemes holds a NUL character at position 1"),
        (lambda: tractus.say("AA", voice="modal\x00x"), "voice holds a NUL character at position 6"),
        (lambda: tractus.say("AA", speaker="fe\x00male"),
         "speaker holds a NUL character at position 3"),
        (lambda: tractus.say("AA", f0="0:120\x00,400:140"), "f0 holds a NUL character at position 6"),
        (lambda: tractus.say("AA", model_dir=tractus.default_model_dir + "\x00/x"),
         f"model_dir holds a NUL character at position {len(tractus.default_model_dir) + 1}"),
        (lambda: tractus.analyse("IY\x00junk"), "the preset name holds a NUL character at position 3"),
        (lambda: tractus.presets(speaker="fe\x00male"), "speaker holds a NUL character at position 3"),
        (lambda: tractus.speaker_info("child\x00"), "speaker holds a NUL character at position 6"),
        (lambda: tractus.fit([730, 1090, 2440], speaker="\x00"),
         "speaker holds a NUL character at position 1"),
    ],
)
def test_a_string_holding_a_nul_is_refused_with_its_position(call, message):
    good = tractus.say("AA P AA")[0]
    with pytest.raises(ValueError) as refusal:
        call()
    assert str(refusal.value) == message
    np.testing.assert_array_equal(tractus.say("AA P AA")[0], good)


def test_raw_takes_1_and_0_as_the_other_front_ends_do():
    np.testing.assert_array_equal(tractus.say("AA", raw=1)[0], tractus.say("AA", raw=True)[0])
    np.testing.assert_array_equal(tractus.say("AA", raw=0)[0], tractus.say("AA")[0])


def test_say_scales_the_signal_as_the_command_line_writes_it_unless_raw():
    scaled, _, score = tractus.say("HH AH0 L OW1")
    raw, _, raw_score = tractus.say("HH AH0 L OW1", raw=True)
    assert raw_score == score
    assert np.max(np.abs(scaled)) == np.float32(0.9)
    gain = float(np.float32(0.9)) / float(np.max(np.abs(raw)))
    np.testing.assert_array_equal(scaled, (raw.astype(np.float64) * gain).astype(np.float32))


def test_say_takes_every_option_of_the_command_line_by_its_name():
    signal, rate, score = tractus.say("AA IY", speaker="child", voice="breathy", f0="0:250,400:200",
                                      tempo=1.5, rate=16000, sections=20, vowel_ms=300,
                                      transition_ms=60, raw=True)
    assert rate == 16000 and score["nss"] == 20
    assert [b[1] for b in score["TF0"][:2]] == [250, 200]
    assert score["TAg0"][1][1] > 0.0  # breathy
    # The vowels last 300 ms / 1.5 each, at the native rate, and the voice
    # dies away in the silence after them.
    assert score["TF0"][-2][0] == pytest.approx(400.0)
    ending = score["TAg0"][-1][0] - 400.0
    assert ending > 0.0
    assert len(signal) == round(16 * (400 + ending)) + 1
    # The same options in another order give the same sound.
    again = tractus.say("AA IY", raw=True, transition_ms=60, vowel_ms=300, sections=20, rate=16000,
                        tempo=1.5, f0=[(0, 250), (400, 200)], voice="breathy", speaker="child")
    np.testing.assert_array_equal(again[0], signal)


def test_the_score_file_reader_names_the_place_of_a_fault():
    _, _, score = tractus.say("AA P AA", raw=True)
    broken = json.loads(json.dumps(score))
    broken["TAgP"][2] = [broken["TAgP"][1][0], 0.2]
    with pytest.raises(tractus.ScoreError) as refusal:
        tractus.synthesise_score(broken)
    assert (refusal.value.matrix, refusal.value.column, refusal.value.place) == ("TAgP", 3, "TAgP[2]")
    broken["TAgP"][2] = [broken["TAgP"][1][0], 0.2, 1]
    with pytest.raises(tractus.ScoreError, match=r"\(TAgP column 3 is TAgP\[2\] of the score\)") \
            as refusal:
        tractus.synthesise_score(broken)
    assert refusal.value.place == "TAgP[2]"
    # numpy arrays stand for the lists.
    arrays = {**score, "TF0": np.array(score["TF0"])}
    np.testing.assert_array_equal(tractus.synthesise_score(arrays), tractus.synthesise_score(score))


def test_the_help_gives_the_limits_of_the_core():
    from tractus import _tractus

    doc = " ".join(tractus.say.__doc__.split())
    assert all(str(rate) in doc for rate in _tractus.offered_rates)
    assert f"1 to {_tractus.max_sections}" in doc
    assert f"1 to {_tractus.most_start_count}" in " ".join(tractus.fit.__doc__.split())


def test_say_speaks_english_text_with_its_segments():
    speech = tractus.say(text="Hello, world.")
    signal, rate, score = speech
    assert (speech.signal is signal, speech.rate, speech.score is score) == (True, 22050, True)
    assert [s.phone for s in speech.segments] == ["HH", "AH0", "L", "OW1", "_", "W", "ER1", "L",
                                                  "D"]
    assert [s.word for s in speech.segments] == ["hello"] * 4 + [""] + ["world"] * 4
    assert [s.word_number for s in speech.segments] == [1] * 4 + [0] + [2] * 4
    final_stop = speech.segments[-1]
    assert final_stop.start_ms < final_stop.release_ms < final_stop.end_ms
    assert all(s.release_ms is None for s in speech.segments[:-1])
    assert speech.segments[0].start_ms == 0.0
    # The sound goes on through the silence after the last phone.
    assert len(signal) / rate * 1000 == pytest.approx(score["TAg0"][-1][0], abs=0.1)
    assert final_stop.end_ms < score["TAg0"][-1][0]
    assert score["description"] == "tractus.say --text Hello, world."
    assert 'name = "phones"' in speech.textgrid and 'text = "world"' in speech.textgrid
    assert speech.label_table.splitlines()[1] == "HH\t0\t110.5\t\thello\t1"
    # The phonemes spoken, with the same contour, give the same score.
    contour = [(b[0], b[1]) for b in score["TF0"]]
    again = tractus.say(speech.phonemes, f0=contour)
    assert {**again.score, "description": ""} == {**score, "description": ""}
    assert [s.word for s in again.segments][:4] == ["HH AH0 L OW1"] * 4


def test_a_text_is_spoken_in_the_speakers_range_and_rises_as_a_question():
    for speaker in tractus.speakers:
        score = tractus.say(text="Is it here?", speaker=speaker).score
        voice = tractus.speaker_info(speaker)["voice"]
        assert score["TF0"][0][1] == voice["f0_start_hz"], speaker
        assert score["TF0"][-1][1] > 1.2 * min(b[1] for b in score["TF0"]), speaker
    # An F0 given replaces the contour.
    assert [b[1] for b in tractus.say(text="It is here.", f0="0:150").score["TF0"]] == [150] * 3


@pytest.mark.parametrize(
    "text, problem, offset",
    [
        ("a" * (1 << 20), "too_long", 0),
        ("ring \a bell", "control_character", 5),
        ("a\0b", "control_character", 1),
        ("a " + "x" * 500, "word_too_long", 2),
        ("one # two", "unknown_character", 4),
        ("", "empty", 0),
        ("?!", "empty", 0),
    ],
)
def test_a_bad_text_is_refused_with_its_problem_and_place(text, problem, offset):
    good = tractus.say(text="It is here.")[0]
    with pytest.raises(tractus.TextError) as refusal:
        tractus.say(text=text)
    assert isinstance(refusal.value, ValueError)
    assert (refusal.value.problem, refusal.value.character_offset) == (problem, offset)
    assert refusal.value.byte_offset == offset
    assert refusal.value.character_length >= 0 and refusal.value.byte_length >= 0
    np.testing.assert_array_equal(tractus.say(text="It is here.")[0], good)


@pytest.mark.parametrize(
    "arguments, message",
    [
        (dict(), "give the phonemes or the text to say"),
        (dict(phonemes="AA", text="Hello."), "not both"),
        (dict(text="Hello.", vowel_ms=200), "the time per vowel is for phonemes"),
        (dict(text=3), "text must be a string of English text"),
    ],
)
def test_say_refuses_text_it_cannot_take(arguments, message):
    with pytest.raises(ValueError, match=message):
        tractus.say(**arguments)


def test_the_dictionary_is_read_once_per_model_folder(tmp_path):
    """A change to the dictionary after the first text is not seen: the
    session read it once and keeps it, for every speaker."""
    import shutil

    shutil.copytree(pathlib.Path(tractus.default_model_dir) / "data", tmp_path / "data")
    dictionary = tmp_path / "data" / "english" / "cmudict.txt"
    lines = dictionary.read_text()

    def pronounce_hello(phones):
        dictionary.write_text(lines.replace("\nhello HH AH0 L OW1\n", f"\nhello {phones}\n"))

    def hello_vowel(speaker):
        return tractus.say(text="Hello.", speaker=speaker, model_dir=tmp_path).segments[1].phone

    pronounce_hello("HH AA0 L OW1")
    assert hello_vowel("male") == "AA0"
    pronounce_hello("HH IY0 L OW1")
    assert hello_vowel("male") == "AA0"
    assert hello_vowel("child") == "AA0"
