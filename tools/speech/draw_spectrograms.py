"""Spectrograms of spoken phonemes for docs/phonemes.md, and the table of
the phonemes in data/phonemes.json as Markdown.

    PYTHONPATH=build/python /usr/bin/python3 tools/speech/draw_spectrograms.py docs/images
    /usr/bin/python3 tools/speech/draw_spectrograms.py --table

The first form writes speech_spectrograms.png into the folder given; the
second prints the table of the docs.
"""

import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
UTTERANCES = ["AA P AA", "AA S AA", "AA SH AA", "HH AH0 L OW1"]
MANNERS = {"vowel": "vowel", "diphthong": "diphthong", "stop": "stop", "fricative": "fricative",
           "affricate": "affricate", "approximant": "approximant", "nasal": "nasal",
           "pause": "pause"}


def table():
    phonemes = json.loads((ROOT / "data" / "phonemes.json").read_text())["phonemes"]
    order = list(MANNERS)
    rows = ["| symbol | example | place | manner | voicing |", "|---|---|---|---|---|"]
    for symbol, entry in sorted(phonemes.items(), key=lambda e: order.index(e[1]["class"])):
        kind = entry["class"]
        if kind in ("vowel", "diphthong"):
            place = " to ".join(entry["targets"]) if kind == "diphthong" else "preset " + entry["targets"][0]
        else:
            place = entry.get("place", "")
        voicing = "" if kind == "pause" else ("voiced" if entry.get("voiced", True) else "voiceless")
        rows.append(f"| `{symbol}` | {entry['example']} | {place} | {MANNERS[kind]} | {voicing} |")
    return "\n".join(rows)


def draw(folder):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import numpy as np
    import tractus

    figure, axes = plt.subplots(1, len(UTTERANCES), figsize=(16, 4.2), constrained_layout=True)
    for ax, text in zip(axes, UTTERANCES):
        signal, rate, _ = tractus.say(text)
        signal = signal / np.max(np.abs(signal))
        ax.specgram(signal, NFFT=128, Fs=rate, noverlap=112, cmap="Greys", vmin=-110, vmax=-20)
        ax.set_title(f'"{text}"')
        ax.set_xlabel("time (s)")
        ax.set_ylim(0, rate / 2)
    axes[0].set_ylabel("frequency (Hz)")
    out = pathlib.Path(folder) / "speech_spectrograms.png"
    figure.savefig(out, dpi=110)
    print(out)


if __name__ == "__main__":
    if sys.argv[1:] == ["--table"]:
        print(table())
    elif len(sys.argv) == 2:
        draw(sys.argv[1])
    else:
        sys.exit(__doc__)
