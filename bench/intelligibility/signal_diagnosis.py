#!/usr/bin/python3
"""Measures in the sound of `tractus say` that bear on its intelligibility,
beside flite and espeak-ng where the measure applies to them: stop
releases, formant transitions after voiced stops, the breathy voice's
noise, sample-to-sample jumps, the scaling, length and endings of words,
and the fricatives' spectra at two rates. numpy for levels and spectra,
Praat for formants and harmonicity. Prints figures, asserts nothing.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import wave
from dataclasses import dataclass

import numpy as np

import talkers as talker_module
from items import Item, WordLists
from scoring import plain_phones

HERE = os.path.dirname(os.path.abspath(__file__))
STOPS = ("P", "T", "K", "B", "D", "G")
LOCUS_VOWELS = ("IY", "EH", "AE", "AA", "UW")
SPEAKERS = ("male", "female", "child")
# Praat's usual formant ceilings: adult male, adult female, child.
CEILINGS_HZ = {"male": 5000, "female": 5500, "child": 8000}
# A jump between samples this many times the RMS of the jumps around it
# (2.5 ms each side) is an isolated click; the reference synthesizers stay
# below 8.5 over every word of the lists.
CLICK_RATIO = 10.0
# A tract narrower than this somewhere is closed (the stops' leak is
# 0.012 cm2).
CLOSED_CM2 = 0.05
# A word's vowel is where the narrowest area of the tract is at least this
# share of its largest over the word: the ratio holds for every speaker's
# size, and leaves out a fricative's constriction even beside IY (0.12
# against 0.23 cm2 for the male).
OPEN_SHARE = 0.75
# Left out at each end of an open stretch: a release beside it.
RELEASE_S = 0.015


@dataclass
class Voice:
    """A way of saying an ARPAbet string into a file: tractus say with a
    speaker, voice and rate, or flite's phone input (-p)."""
    label: str
    speaker: str
    options: tuple = ()
    flite_voice: str = ""

    def say(self, folder, phonemes):
        """The sound file of phonemes; tractus also writes its score beside
        it (the same name, .json)."""
        path = os.path.join(folder, f"{len(os.listdir(folder))}.wav")
        if self.flite_voice:
            phones = " ".join(plain_phones(phonemes)).lower()
            command = ["flite", "-voice", self.flite_voice, "-p",
                       phones.split(":")[0], "-o", path]
        else:
            command = [self.options[0], "say", phonemes, "--speaker",
                       self.speaker, "-o", path, "--score-out",
                       path[:-4] + ".json", *self.options[1:]]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        return path


def read_wav(path):
    with wave.open(path) as sound:
        frames = sound.readframes(sound.getnframes())
        rate = sound.getframerate()
    return np.frombuffer(frames, dtype="<i2").astype(float) / 32768.0, rate


def frame_levels(signal, rate, frame_ms=20.0, hop_ms=1.0):
    """RMS levels (dB re full scale) of frames and their first samples."""
    frame = int(rate * frame_ms / 1000)
    hop = max(1, int(rate * hop_ms / 1000))
    starts = np.arange(0, max(1, len(signal) - frame + 1), hop)
    power = np.array([np.mean(signal[s:s + frame]**2) for s in starts])
    return 10 * np.log10(power + 1e-20), starts


def constriction(path, largest_cm2):
    """Start and end (s) of the span over which the score's tract is
    narrower than largest_cm2 somewhere: a closure or a fricative's
    constriction, the release at its end."""
    with open(path[:-4] + ".json", encoding="utf-8") as source:
        shapes = json.load(source)["area_functions"]
    narrow = [shape["time_ms"] / 1000 for shape in shapes
              if min(shape["areas"]) < largest_cm2]
    return narrow[0], narrow[-1]


def noisiest_frame(signal, rate):
    """The middle (samples) of the 10 ms frame with the most zero crossings:
    the frication of a voiceless fricative between vowels."""
    frame = int(0.01 * rate)
    crossings = np.abs(np.diff(np.signbit(signal).astype(int)))
    counts = np.convolve(crossings, np.ones(frame), mode="valid")
    return int(np.argmax(counts)) + frame // 2


def db(ratio):
    return 20 * np.log10(max(ratio, 1e-12))


def rms(segment):
    return float(np.sqrt(np.mean(segment**2))) if len(segment) else 0.0


def praat(script, *arguments):
    done = subprocess.run(
        ["praat", "--run", os.path.join(HERE, script), *map(str, arguments)],
        check=True, capture_output=True, text=True)
    return done.stdout.split("\n")


def harmonicity(path, start, end):
    return float(praat("harmonicity.praat", path, start, end)[0])


def spectral_flatness(segment):
    """Wiener entropy of the power spectrum: 1 for white noise, near 0 for a
    few harmonics or one ringing resonance."""
    power = np.abs(np.fft.rfft(segment * np.hanning(len(segment))))**2
    power += 1e-20
    return float(np.exp(np.mean(np.log(power))) / np.mean(power))


def stop_releases(voices, folder):
    """For each stop in "AA1 _ AA1", with the closure and release from the
    score: the 2-15 ms after the closing (peak against the vowels' peak),
    the first 10 ms after the release (the same), the 15-45 ms after it
    (RMS against the vowel's, spectral flatness, Praat's harmonicity) and
    the time the 2 ms envelope takes to fall 20 dB from the burst's
    peak."""
    rows = [
        "Stop releases in \"AA1 _ AA1\" (closure and release from the score):"
        " close = peak of 2-15 ms after the closing and burst = of 0-10 ms"
        " after the release, dB re the vowels' peak; 15-45 ms after the"
        " release: dB re the vowel's RMS, spectral flatness (white noise 1),"
        " HNR (dB, Praat); fall = ms for the envelope to drop 20 dB from the"
        " burst's peak",
        f"{'voice':<16}{'stop':<5}{'close':>7}{'burst':>7}{'15-45':>7}"
        f"{'flat':>7}{'HNR':>7}{'fall':>7}",
    ]
    for voice in voices:
        for stop in STOPS:
            path = voice.say(folder, f"AA1 {stop} AA1")
            signal, rate = read_wav(path)
            ms = rate / 1000
            closed_s, released_s = constriction(path, CLOSED_CM2)
            start, end = int(closed_s * rate), int(released_s * rate)

            def span(first_ms, last_ms, at):
                return signal[at + int(first_ms * ms):at + int(last_ms * ms)]

            before = span(-150, -30, start)
            vowel_peak = np.max(np.abs(np.concatenate(
                (before, span(120, 250, end)))))
            burst = span(0, 10, end)
            peak_at = end + int(np.argmax(np.abs(burst)))
            aspiration = span(15, 45, end)
            envelope, starts = frame_levels(span(0, 100, peak_at), rate,
                                            frame_ms=2.0, hop_ms=0.5)
            below = np.nonzero(envelope < envelope[0] - 20.0)[0]
            fall_ms = starts[below[0]] / ms if len(below) else float("nan")
            hnr = harmonicity(path, released_s + 0.015, released_s + 0.045)
            rows.append(
                f"{voice.label:<16}{stop:<5}"
                f"{db(np.max(np.abs(span(2, 15, start))) / vowel_peak):7.1f}"
                f"{db(np.max(np.abs(burst)) / vowel_peak):7.1f}"
                f"{db(rms(aspiration) / rms(before)):7.1f}"
                f"{spectral_flatness(aspiration):7.3f}{hnr:7.1f}"
                f"{fall_ms:7.1f}")
    return rows


def release_ringing(tool, folder):
    """In the pause after a K release ("AA1 K _ AA1", 22050 Hz): the
    strongest component above 8 kHz in successive 20 ms frames from 60 to
    180 ms after the release, its frequency and level against the loudest
    20 ms frame. A steady frequency is a tone ringing on."""
    voice = Voice("", "male", (tool, "--rate", "22050"))
    path = voice.say(folder, "AA1 K _ AA1")
    signal, rate = read_wav(path)
    _, released_s = constriction(path, CLOSED_CM2)
    frame = int(0.02 * rate)
    window = np.hanning(frame)
    loudest = max(np.mean(signal[i:i + frame]**2)
                  for i in range(0, len(signal) - frame, frame // 2))
    cells = []
    for start_ms in range(60, 180, 20):
        first = int((released_s + start_ms / 1000) * rate)
        power = np.abs(np.fft.rfft(signal[first:first + frame] * window))**2
        power /= np.sum(window**2) * frame
        frequencies = np.fft.rfftfreq(frame, 1 / rate)
        high = np.nonzero(frequencies > 8000)[0]
        strongest = high[int(np.argmax(power[high]))]
        level = 10 * np.log10(power[strongest] / loudest + 1e-30)
        cells.append(f"{start_ms}:{frequencies[strongest]:.0f}/{level:.0f}")
    return [
        "Strongest component above 8 kHz after the K release of"
        " \"AA1 K _ AA1\" (22050 Hz, male): ms after the release: Hz / dB re"
        " the loudest 20 ms frame",
        "  ".join(cells),
    ]


def formant_track(path, ceiling):
    track = []
    for line in praat("formant_track.praat", path, ceiling):
        fields = line.split()
        if len(fields) == 4:
            track.append([np.nan if f == "--undefined--" else float(f)
                          for f in fields])
    return np.array(track)


def f2_at(track, time):
    known = ~np.isnan(track[:, 2])
    return float(np.interp(time, track[known, 0], track[known, 2]))


def transitions(voice, folder):
    """F2 10 ms after the release of B D G (from the score) and at the
    middle of the vowel after it ("AH0 _ V1:300"), and the locus equation
    of each place fitted over five vowels: F2 onset = slope * F2 vowel +
    intercept."""
    rows = [
        f"F2 onset 10 ms after the release / F2 at the middle of the vowel"
        f" (Hz) in \"AH0 _ V1:300\", {voice.label}; locus equation fitted"
        " over the vowels",
        f"{'':<3}" + "".join(f"{v:>12}" for v in LOCUS_VOWELS) +
        f"{'slope':>7}{'icept':>7}",
    ]
    for stop in ("B", "D", "G"):
        onsets, middles = [], []
        for vowel in LOCUS_VOWELS:
            path = voice.say(folder, f"AH0 {stop} {vowel}1:300")
            _, released_s = constriction(path, CLOSED_CM2)
            track = formant_track(path, CEILINGS_HZ[voice.speaker])
            onsets.append(f2_at(track, released_s + 0.010))
            middles.append(f2_at(track, released_s + 0.150))
        slope, intercept = np.polyfit(middles, onsets, 1)
        rows.append(f"{stop:<3}" + "".join(
            f"{o:6.0f}/{m:<5.0f}" for o, m in zip(onsets, middles)) +
                    f"{slope:7.2f}{intercept:7.0f}")
    return rows


def voice_noise(tool, rate_options, folder):
    """Praat's harmonics-to-noise ratio of a held AA per speaker and
    voice."""
    rows = [
        "Harmonics-to-noise ratio of \"AA:600\", 150-450 ms (dB, Praat cc)",
        f"{'speaker':<8}" +
        "".join(f"{v:>9}" for v in talker_module.TRACTUS_VOICES),
    ]
    for speaker in SPEAKERS:
        values = []
        for voice in talker_module.TRACTUS_VOICES:
            path = Voice("", speaker,
                         (tool, "--voice", voice, *rate_options)).say(
                             folder, "AA:600")
            values.append(harmonicity(path, 0.15, 0.45))
        rows.append(f"{speaker:<8}" + "".join(f"{v:9.1f}" for v in values))
    return rows


def word_measures(signal, rate):
    """Of one word's sound: its largest jump between samples against the
    largest in its loudest 20 ms frame (a vowel), the largest isolated
    click (a jump against the RMS of the jumps within 2.5 ms), the largest
    jump in full-scale units, the peak against the loudest frame's RMS
    (dB), the loudest frame (dB re full scale), the last 20 ms against the
    loudest frame (dB), and the sounding length (s)."""
    levels, starts = frame_levels(signal, rate)
    loudest = int(np.argmax(levels))
    frame = signal[starts[loudest]:starts[loudest] + int(0.02 * rate)]
    jumps = np.abs(np.diff(signal))
    reach = int(0.0025 * rate)
    click = 0.0
    for at in np.argsort(jumps)[-20:]:
        around = np.concatenate(
            (jumps[max(0, at - reach):max(0, at - 2)],
             jumps[at + 3:at + reach]))
        click = max(click, jumps[at] / (rms(around) + 1e-9))
    sounding = np.nonzero(levels > levels[loudest] - 40.0)[0]
    return {
        "jump": float(np.max(jumps) / np.max(np.abs(np.diff(frame)))),
        "click": float(click),
        "full_scale": float(np.max(jumps)),
        "crest": db(np.max(np.abs(signal)) / rms(frame)),
        "loudest": float(levels[loudest]),
        "ending": float(10 * np.log10(np.mean(signal[-int(0.02 * rate):]**2)
                                      + 1e-20) - levels[loudest]),
        "beginning": float(levels[0] - levels[loudest]),
        "length": float((starts[sounding[-1]] - starts[sounding[0]]) / rate
                        + 0.02),
    }


def peak_above_vowel(path, signal, rate):
    """How far (dB) the file's peak lies above the peak of its vowel: the
    stretch over which the score's tract is open (its narrowest area at
    least OPEN_SHARE of the widest narrowest area), RELEASE_S in from each
    end so that a release beside it stays out."""
    with open(path[:-4] + ".json", encoding="utf-8") as source:
        shapes = json.load(source)["area_functions"]
    narrowest = [min(shape["areas"]) for shape in shapes]
    open_times = [shape["time_ms"] / 1000
                  for shape, area in zip(shapes, narrowest)
                  if area >= OPEN_SHARE * max(narrowest)]
    start = int((open_times[0] + RELEASE_S) * rate)
    end = int((open_times[-1] - RELEASE_S) * rate)
    if end <= start:
        # A vowel sampled where it moves is open only about its middle.
        start = int(open_times[0] * rate)
        end = int(open_times[-1] * rate) + 1
    return db(np.max(np.abs(signal)) / np.max(np.abs(signal[start:end])))


def word_talkers(rate):
    """The modal voices of tractus at rate (None: the tool's own) and the
    reference voices of the short form."""
    chosen = [(t, rate) for t in talker_module.tractus_talkers()
              if t.voice == "modal"]
    missing = talker_module.missing_systems()
    return chosen + [(t, None)
                     for t in talker_module.reference_talkers("full")
                     if not t.pitch_cents and t.system not in missing]


def word_figures(tool, lists, rates, folder):
    """Jumps, clicks, scaling, length and endings over every word of the
    lists, alone, in the raw files of each talker."""
    words = {w: p for w, p in lists.all_words().items()
             if w not in (lists.before, lists.after)}
    rows = [
        f"Over the {len(words)} words of the lists, alone (raw files):"
        " j>1, j>2 = files whose largest jump between samples is 1 or 2"
        " times the largest in their loudest 20 ms frame (a vowel's); clk ="
        f" files with a jump {CLICK_RATIO:.0f} times the RMS of the jumps"
        " within 2.5 ms (an isolated click), the largest such ratio and its"
        " word; |dx| = largest jump, full scale; crest = peak / loudest"
        " 20 ms RMS (median dB); pk>v = files whose peak lies more than 1 dB"
        " above their vowel's peak (tract open, from the score), the"
        " largest excess (dB) and its word; dBFS = loudest frame (median); beg = files"
        " whose first 20 ms are within 40 dB of the loudest frame; end ="
        " last 20 ms re loudest frame (median dB) and files above -30 and"
        " -40 dB; ms = sounding length (median, frames within 40 dB)",
        f"{'talker':<22}{'rate':>6}{'j>1':>5}{'j>2':>5}{'clk':>5}{'max':>6}"
        f" {'word':<7}{'|dx|':>5}{'crest':>6}{'pk>v':>5}{'dB':>5} {'word':<7}"
        f"{'dBFS':>6}{'beg':>5}{'end':>7}{'>-30':>5}{'>-40':>5}{'ms':>5}",
    ]
    seen = set()
    for rate in rates:
        for talker, talker_rate in word_talkers(rate):
            if (talker.label, talker_rate) in seen:
                continue
            seen.add((talker.label, talker_rate))
            measures = []
            for word, phonemes in words.items():
                path = os.path.join(folder, f"{talker.code}_{word}.wav")
                item = Item("word", "alone", word, phonemes, word)
                command = talker.command(item, path, tool, talker_rate)
                if talker.system == "tractus":
                    command += ["--score-out", path[:-4] + ".json"]
                subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
                signal, sample_rate = read_wav(path)
                measure = word_measures(signal, sample_rate)
                if talker.system == "tractus":
                    measure["above_vowel"] = peak_above_vowel(
                        path, signal, sample_rate)
                measures.append((word, measure))
            rows.append(_word_row(talker.label, sample_rate, measures))
    return rows


def _word_row(label, rate, measures):
    def values(name):
        return np.array([m.get(name, np.nan) for _, m in measures])

    jumps, clicks, endings = values("jump"), values("click"), values("ending")
    above = values("above_vowel")
    if np.isnan(above).all():
        above_cells = f"{'-':>5}{'-':>5} {'':<7}"
    else:
        loudest_word = measures[int(np.nanargmax(above))][0]
        above_cells = (f"{np.sum(above > 1):5d}{np.nanmax(above):5.1f}"
                       f" {loudest_word:<7}")
    worst = measures[int(np.argmax(clicks))][0]
    return (f"{label:<22}{rate:6d}{np.sum(jumps > 1):5d}"
            f"{np.sum(jumps > 2):5d}{np.sum(clicks > CLICK_RATIO):5d}"
            f"{np.max(clicks):6.1f} {worst:<7}"
            f"{np.max(values('full_scale')):5.2f}"
            f"{np.median(values('crest')):6.1f}{above_cells}"
            f"{np.median(values('loudest')):6.1f}"
            f"{np.sum(values('beginning') > -40):5d}"
            f"{max(np.median(endings), -99.0):7.1f}{np.sum(endings > -30):5d}"
            f"{np.sum(endings > -40):5d}"
            f"{1000 * np.median(values('length')):5.0f}")


def fricatives(voices, folder):
    """Spectral centroids of 60 ms of S, SH, F and TH in "AA _ AA", around
    its noisiest frame."""
    names = ("S", "SH", "F", "TH")
    rows = [
        "Spectral centroid of 60 ms of the fricative in \"AA _ AA\" around"
        " its frame with the most zero crossings (Hz)",
        f"{'voice':<22}" + "".join(f"{f:>7}" for f in names),
    ]
    for voice in voices:
        cells = []
        for fricative in names:
            signal, rate = read_wav(voice.say(folder, f"AA {fricative} AA"))
            middle, half = noisiest_frame(signal, rate), int(0.03 * rate)
            segment = signal[max(0, middle - half):middle + half]
            power = np.abs(np.fft.rfft(segment * np.hanning(len(segment))))**2
            frequencies = np.fft.rfftfreq(len(segment), 1 / rate)
            cells.append(np.sum(frequencies * power) / np.sum(power))
        rows.append(f"{voice.label:<22}" + "".join(f"{c:7.0f}"
                                                    for c in cells))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool",
                        default=os.path.join(HERE, "..", "..", "build", "bin",
                                             "tractus"))
    parser.add_argument("--rate", type=int,
                        help="sample rate of tractus say (default: its own)")
    arguments = parser.parse_args()
    tool = os.path.abspath(arguments.tool)
    missing = [name for name in ("praat", "flite")
               if not shutil.which(name)]
    if missing or not os.access(tool, os.X_OK):
        print("Signal diagnosis skipped; missing: " +
              ", ".join(missing + [tool]))
        return 77
    rate_options = ("--rate", str(arguments.rate)) if arguments.rate else ()
    shown_rate = arguments.rate or "the tool's default rate"
    modal = [
        Voice(f"tractus {speaker}", speaker, (tool, *rate_options))
        for speaker in SPEAKERS
    ]
    flite = Voice("flite slt (phones)", "female", flite_voice="slt")
    at_rates = [
        Voice(f"tractus male at {rate}", "male", (tool, "--rate", str(rate)))
        for rate in (10000, 22050)
    ]
    lists = WordLists(os.path.join(HERE, "word_lists.json"))
    print(f"Signal diagnosis of tractus say at {shown_rate}, modal voice"
          " unless stated")
    with tempfile.TemporaryDirectory() as folder:
        for block in (stop_releases(modal, folder),
                      transitions(modal[0], folder),
                      release_ringing(tool, folder),
                      voice_noise(tool, rate_options, folder),
                      word_figures(tool, lists, (arguments.rate, 22050),
                                   folder),
                      fricatives(at_rates + [flite], folder)):
            print()
            print("\n".join(block))
    return 0


if __name__ == "__main__":
    sys.exit(main())
