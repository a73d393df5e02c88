"""The talkers of the intelligibility benchmark: every speaker and voice of
`tractus say`, and espeak-ng and flite as references, each turning an item
into a sound file that the recognizer can read."""

import shutil
import subprocess
import wave
from dataclasses import dataclass

from recognizer import SAMPLE_RATE

TRACTUS_SPEAKERS = ("male", "female", "child")
TRACTUS_VOICES = ("modal", "breathy", "pressed")
# Headroom for the resampling and the pitch shift, which overshoot a peak
# scaled to 0.9; the recognizer's batch cepstral mean removes the level.
HEADROOM_DB = "-3"
# Silence around every utterance, as a recording has it.
PAD_SECONDS = "0.3"


@dataclass(frozen=True)
class Talker:
    """One synthesizer with one voice; pitch_cents shifts its sound (sox
    pitch, formants and F0 together) to stand beside the child."""
    label: str
    code: str  # a column heading of five characters at most
    system: str
    voice: str
    speaker: str = ""
    pitch_cents: int = 0
    group: str = ""

    def command(self, item, path, tool, rate):
        """The command that speaks item into the WAV file path."""
        if self.system == "tractus":
            command = [
                tool, "say", item.phonemes, "--speaker", self.speaker,
                "--voice", self.voice, "-o", path
            ]
            return command + (["--rate", str(rate)] if rate else [])
        if self.system == "espeak-ng":
            return ["espeak-ng", "-v", self.voice, "-w", path, item.text]
        return ["flite", "-voice", self.voice, "-t", item.text, "-o", path]


def tractus_talkers():
    return [
        Talker(f"tractus {speaker} {voice}", f"{speaker[0].upper()}-{voice[:3]}",
               "tractus", voice, speaker, group=f"tractus {speaker}")
        for speaker in TRACTUS_SPEAKERS for voice in TRACTUS_VOICES
    ]


def reference_talkers(form):
    """espeak-ng's American voice and its female variant; flite's voices
    (awb_time, which speaks only times of day, left out); and the two
    female voices shifted up 600 cents, the child's peers. The short form
    keeps one of each kind."""
    espeak = [
        Talker("espeak-ng en-us", "e-us", "espeak-ng", "en-us",
               group="espeak-ng"),
        Talker("espeak-ng en-us+f3", "e-f3", "espeak-ng", "en-us+f3",
               group="espeak-ng"),
    ]
    flite_voices = ("slt",) if form == "short" else ("kal", "kal16", "awb",
                                                     "rms", "slt")
    flite = [
        Talker(f"flite {voice}", "f-" + voice.replace("kal16", "k16"),
               "flite", voice, group="flite")
        for voice in flite_voices
    ]
    shifted = [
        Talker("flite slt +600c", "slt+6", "flite", "slt", pitch_cents=600,
               group="shifted +600c"),
        Talker("espeak-ng en-us+f3 +600c", "f3+6", "espeak-ng", "en-us+f3",
               pitch_cents=600, group="shifted +600c"),
    ]
    if form == "short":
        shifted = shifted[:1]
    return espeak + flite + shifted


def missing_systems():
    """The reference synthesizers that are not installed."""
    return [name for name in ("espeak-ng", "flite") if not shutil.which(name)]


def to_recognizer_format(source, target, pitch_cents):
    """16-bit mono at 16 kHz, padded with silence, through sox in its
    repeatable mode (-R: a fixed seed for the dither)."""
    effects = ["gain", HEADROOM_DB]
    if pitch_cents:
        effects += ["pitch", str(pitch_cents)]
    effects += ["rate", str(SAMPLE_RATE), "pad", PAD_SECONDS, PAD_SECONDS]
    subprocess.run(
        ["sox", "-R", "-V1", source, "-b", "16", "-c", "1", target] + effects,
        check=True)


def sample_rate_of(path):
    """The sample rate of a WAV file as its header gives it."""
    with wave.open(path) as sound:
        return sound.getframerate()


def speak(talker, item, raw_path, judged_path, tool, rate):
    """Speak item into raw_path and convert it to judged_path; returns the
    rate of the raw file."""
    subprocess.run(talker.command(item, raw_path, tool, rate),
                   check=True,
                   stdout=subprocess.DEVNULL)
    to_recognizer_format(raw_path, judged_path, talker.pitch_cents)
    return sample_rate_of(raw_path)
