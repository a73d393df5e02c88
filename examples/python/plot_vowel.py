#!/usr/bin/env python3
"""Outline, area function and transfer function of one vowel, as a PNG.

    python3 plot_vowel.py --preset AA --output aa.png
"""

import argparse

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import tractus  # noqa: E402


def plot_vowel(params, title, output):
    result = tractus.analyse(params)
    figure, (outline, area, transfer) = plt.subplots(1, 3, figsize=(15, 4.5))

    used = result.outline_point_count
    outline.plot(result.inner[:used, 0], result.inner[:used, 1], "o-", label="inner (tongue, lips)")
    outline.plot(result.outer[:used, 0], result.outer[:used, 1], "s-", label="outer (wall)")
    outline.set_title("mid-sagittal outline")
    outline.set_xlabel("x (model units)")
    outline.set_ylabel("y (model units)")
    outline.set_aspect("equal")
    outline.legend()

    # Each section drawn as a step over its length, from the glottis.
    edges = np.concatenate([[0.0], np.cumsum(result.lengths)])
    area.stairs(result.areas, edges, fill=True, alpha=0.6)
    area.set_title("area function")
    area.set_xlabel("distance from the glottis (cm)")
    area.set_ylabel("area (cm$^2$)")

    transfer.plot(result.frequencies, result.levels)
    for formant, level in zip(result.formants, result.amplitudes):
        transfer.axvline(formant, color="grey", linestyle=":")
        transfer.annotate(f"{formant:.0f}", (formant, level), textcoords="offset points",
                          xytext=(2, 4), fontsize=8)
    transfer.set_title("transfer function")
    transfer.set_xlabel("frequency (Hz)")
    transfer.set_ylabel("level (dB)")

    figure.suptitle(title)
    figure.tight_layout()
    figure.savefig(output, dpi=100)
    plt.close(figure)
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preset", default="AA", help="name in data/presets.json")
    parser.add_argument("--output", default="vowel.png")
    arguments = parser.parse_args()
    table = tractus.presets()
    if arguments.preset not in table:
        parser.error(f"no preset {arguments.preset!r}; there are {sorted(table)}")
    result = plot_vowel(table[arguments.preset], f"vowel {arguments.preset}", arguments.output)
    print(f"{arguments.output}: formants {np.round(result.formants).astype(int).tolist()} Hz")


if __name__ == "__main__":
    main()
