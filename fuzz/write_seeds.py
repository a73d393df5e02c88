#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/: the
committed data files, a few variants of each that reach the readers' checks,
and a few synthesis calls in the byte layout of synthesis_fuzzer.cpp."""
import pathlib
import struct

fuzz = pathlib.Path(__file__).resolve().parent
data = fuzz.parent / "data"
corpus = fuzz / "corpus"


def write(target, name, content):
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(content if isinstance(content, bytes) else content.encode())


def model_variants():
    model = (data / "specdata" / "trelm_spec.dat").read_text()
    write("model_spec", "committed", model)
    write("model_spec", "lip_scale_given", model.replace("\n11 0\n", "\n11 9\n", 1))
    write("model_spec", "lip_kind_2", model.replace("\n4 1 0 0 3 2\n", "\n4 2 0 0 3 2\n", 1))
    write("model_spec", "tongue_too_few_factors",
          model.replace("\n17 1 3 18 4 2\n", "\n17 1 3 18 3 2\n", 1))
    write("model_spec", "tongue_lines_past_grid",
          model.replace("\n17 1 3 18 4 2\n", "\n17 1 3 40 4 2\n", 1))
    tongue_group = model.index("TONGUE GROUP")
    write("model_spec", "ends_in_tongue_group",
          model[: model.index("standard deviations (mm):", tongue_group)])
    write("model_spec", "crlf", model.replace("\n", "\r\n"))


def nasal_variants():
    nasal = (data / "area" / "Nt.are").read_text()
    write("nasal_tract", "committed", nasal)
    write("nasal_tract", "one_line", "nasal 3 1.0 0.5 1.2 2.0")
    write("nasal_tract", "short", "nasal 3 1.0 0.5 1.2")
    write("nasal_tract", "negative_count", "nasal -3 1.0 0.5")
    write("nasal_tract", "not_a_number", "nasal 2 1.0 0.5 x")


def radiation_variants():
    table = (data / "specdata" / "rad_imp.dat").read_bytes()
    write("radiation_table", "committed", table)
    step, count = struct.unpack_from("<fi", table)
    write("radiation_table", "truncated", table[: 8 + 4 * count])
    write("radiation_table", "count_zero", struct.pack("<fi", step, 0))
    write("radiation_table", "three_points",
          struct.pack("<fi6f", 0.5, 3, 0.1, 0.4, 0.9, 0.3, 0.5, 0.6) + struct.pack("<2f", 0.75, 2.0))


# The synthesis layout: each value a 16-bit word scaled onto its range.
def word(value, low, high):
    return struct.pack("<H", round((value - low) / (high - low) * 65534))


def raw(value):
    return b"\xff\xff" + struct.pack("<d", value)


def track(columns, value_range, kind_range, step_range=12.8):
    out = b""
    previous = 0.0
    for j, (time, value, kind) in enumerate(columns):
        out += word(time - previous, 0.0, 0.3 if j == 0 else step_range)
        out += word(value, *value_range) + word(kind, *kind_range)
        previous = time
    return out


def synthesis_call(nss, tracks, areas, dx, flags=0):
    """tracks: TAg0, TAgP, TF0, TAF1 as lists of (time, value, kind)."""
    out = bytes([flags, nss - 1]) + bytes(len(t) for t in tracks)
    ranges = [((0.0, 0.5), (0.0, 3.99)), ((0.0, 0.5), (0.0, 3.99)),
              ((-50.0, 500.0), (0.0, 3.99)), ((0.0, 3.99), (-2.0, 45.0))]
    for columns, (value_range, kind_range) in zip(tracks, ranges):
        out += track(columns, value_range, kind_range)
    for area in areas:
        out += word(area, 0.0, 8.0)
    return out + word(dx, 0.05, 20.0)


def synthesis_seeds():
    glottis = [(0.0, 0.05, 1), (6.0, 0.05, 1), (12.0, 0.1, 2)]
    pulses = [(0.0, 0.2, 1), (12.0, 0.2, 1)]
    f0 = [(0.0, 120.0, 1), (12.0, 150.0, 2)]
    timing = [(0.0, 1, -1), (6.0, 1, 2), (12.0, 2, -1)]
    eight = [1.0] * 8 + [2.0, 1.0, 0.3, 0.5, 1.0, 2.0, 3.0, 2.0] + [0.5] * 8
    write("synthesis", "moving_vowel", synthesis_call(8, [glottis, pulses, f0, timing], eight, 2.2))
    write("synthesis", "one_section",
          synthesis_call(1, [glottis, pulses, f0, timing[:1]], [1.0], 17.5))
    forty = [1.0 + 0.05 * i for i in range(80)]
    write("synthesis", "forty_sections",
          synthesis_call(40, [glottis, pulses, f0, [(0.0, 1, 0), (6.0, 2, 39)]], forty, 0.44))
    write("synthesis", "kind_0_and_other",
          synthesis_call(4, [[(0.0, 0.1, 0), (3.0, 0.1, 3), (6.0, 0.1, 1)], pulses,
                             [(0.0, 100.0, 1), (4.0, 100.0, 0), (8.0, 100.0, 1)],
                             [(0.0, 1, -1), (2.0, 0, 1), (5.0, 3, 5), (8.0, 1, -1)]],
                         [1.0] * 16, 4.0))
    write("synthesis", "empty_glottal_tracks", synthesis_call(2, [[], [], f0, timing[:2]], [1.0] * 4, 1.0))
    # Refused: equal samples, and a raw NaN time.
    write("synthesis", "equal_samples",
          synthesis_call(2, [[(0.0, 0.1, 1), (0.0, 0.1, 1)], pulses, f0, timing[:2]], [1.0] * 4, 1.0))
    nan_time = bytes([0, 1, 1, 2, 2, 1]) + raw(float("nan")) + word(0.1, 0.0, 0.5) + word(1, 0.0, 3.99)
    write("synthesis", "nan_time", nan_time)


def english_seeds():
    write("english_data", "dictionary", "# words\nabc EY1 B IY2 S IY0\ndon't D OW1 N T\nhello HH AH0 L OW1\n")
    write("english_data", "dictionary_out_of_order", "b B IY1\na EY1\n")
    write("english_data", "rules",
          "context 1\noutputs 4\n#\n_\nAH0\nEY0\ntree a 4\n1 2 b:1\n-1 1\n2 2 2:3\n-1 3\n")
    write("english_data", "rules_two_phones",
          "context 2\noutputs 3\n#\nK+S\nAE1\ntree x 1\n-1 1\ntree a 2\n4 2 1:1\n-1 2\n")
    texts = {
        "hello": "Hello, world.",
        "question": "Is it here?",
        "numbers": "On the 3rd of May 1999 it cost $4.50, 50% of 1,000,000 -- or 3.5?",
        "abbreviations": "Dr. Smith met Mr. Jones on Elm St. at 9 a.m., e.g. the U.S.A.!",
        "unknown_words": "Zwendle blorft quaxxor's XQZ brrr (ooglimax); well-known.",
        "accents": "Caf\u00e9 Dvo\u0159\u00e1k \u201cStra\u00dfe\u201d \u2014 na\u00efve\u2026",
        "paragraphs": "One.\n\nTwo\tthree\r\nfour",
        "refused": "a#b",
    }
    for name, text in texts.items():
        write("text_reader", name, text)


model_variants()
english_seeds()
nasal_variants()
radiation_variants()
synthesis_seeds()
