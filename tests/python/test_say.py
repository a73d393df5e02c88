"""tractus.say: phoneme strings to signal, rate and score."""

import json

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
    signal, rate, score = tractus.say("HH AH0 L OW1", f0=[(0, 120), (300, 140)], tempo=1.2)
    assert rate == 10000
    assert signal.dtype == np.float32
    assert len(signal) == int(10 * score["TAg0"][-1][0]) + 1
    assert score["TF0"][0][:2] == (0.0, 120.0)
    assert score["description"] == "tractus.say HH AH0 L OW1"
    # The score is a score file's content, and synthesises to the same sound.
    assert json.loads(json.dumps(score))["nss"] == 17
    again = tractus.Synthesiser().synthesise(**inputs_of(score))
    np.testing.assert_array_equal(again, signal)


def test_a_nasal_opens_the_port_and_its_score_synthesises_again():
    signal, _, score = tractus.say("AA M AA~")
    assert max(b[1] for b in score["velum"]) > 0.0
    through_json = json.loads(json.dumps(score))
    np.testing.assert_array_equal(tractus.synthesise_score(through_json), signal)
    velum = np.array(score["velum"]).T
    np.testing.assert_array_equal(
        tractus.Synthesiser().synthesise(**inputs_of(score), velum=velum), signal)
    # Without the velum the same tract is oral, and sounds otherwise.
    oral = tractus.Synthesiser().synthesise(**inputs_of(score))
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
        (dict(text="AA XX"), "unknown phoneme 'XX' at position 2; known phonemes: AA"),
        (dict(text="AA N~"), "'N~' at position 2: only vowels and diphthongs are nasalised"),
        (dict(text="  "), "the text is empty"),
        (dict(text="AA:x"), "malformed duration 'AA:x' at position 1"),
        (dict(text="AA", f0="0:120,100:2000"), "lies outside 40 to 1000 Hz"),
        (dict(text="AA", f0="0:120,100"), "malformed F0 breakpoint '100'"),
        (dict(text="AA", f0=[120, 140]), "list of (ms, Hz) pairs"),
        (dict(text="AA", voice="husky"), "unknown voice 'husky'"),
        (dict(text="AA", tempo=0), "tempo"),
        (dict(text="AA", rate=11025), "11025 Hz is not offered"),
        (dict(text="AA", rate=22050.5), "rate must be a whole number of Hz"),
        (dict(text="AA", model_dir="/nonexistent"), "no data/presets.json"),
    ],
)
def test_say_refuses_bad_input_and_the_next_call_still_works(arguments, message):
    good = tractus.say("AA P AA")[0]
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        tractus.say(**arguments)
    np.testing.assert_array_equal(tractus.say("AA P AA")[0], good)
