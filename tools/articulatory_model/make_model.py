#!/usr/bin/python3
"""Writes the articulatory model files of the analysis from their design numbers.

    /usr/bin/python3 tools/articulatory_model/make_model.py [OUTPUT]
    /usr/bin/python3 tools/articulatory_model/make_model.py --speaker NAME [ROOT]
    /usr/bin/python3 tools/articulatory_model/make_model.py --size SIZE ROOT

The first form writes the model file of the adult male to OUTPUT (default
data/specdata/trelm_spec.dat beside this script's repository). The second
writes the complete data folder of a speaker (male, female or child) under
ROOT: ROOT/data/specdata/trelm_spec.dat, ROOT/data/area/Nt.are and a copy of
the radiation table ROOT/data/specdata/rad_imp.dat, which does not depend on
the speaker, and ROOT/data/speaker.json, the speaker's size and voice. ROOT defaults to the repository root for the male and to
data/speakers/NAME for the others. The third writes a speaker between the
child and the male, SIZE being the length of its tract relative to the male's.

The design (grid, power laws, factor loadings, wall, nasal tract) is the table
of numbers below, for the adult male; every other speaker is that design
scaled by the factors in SPEAKERS. docs/articulatory_model.md explains it.
Distances are in mm, loadings per standard deviation of a parameter.
"""

import argparse
import json
import math
import os
import shutil

# Grid: 8 horizontal pharynx lines below the polar centre, 6 polar lines
# every 15 degrees from the back wall to straight up, 4 vertical lines in
# front of the centre. Spacing in units of 11 mm (the length scale).
BACK_LINES, POLAR_LINES, FRONT_LINES = 8, 6, 4
SPACING, FIRST_ANGLE, ANGLE_STEP = 0.8, 0, 15
LENGTH_SCALE, LIP_SCALE = 11, 0

# Width-to-area power law per grid line (1-based): multiplier, exponent.
# The tract is narrow sideways in the larynx tube and widens toward the
# mouth, so the multiplier grows from the glottis to the lips.
POWER_LAWS = (
    [(1.10, 1.20)] * 2  # larynx tube
    + [(1.60, 1.30)] * 6  # pharynx
    + [(1.80 + 0.05 * k, 1.35) for k in range(6)]  # velum and palate
    + [(2.10, 1.40)] * 4  # front oral cavity
)

PARAMETERS = ["jaw", "tongue_body", "tongue_shape", "tongue_tip", "lip_height",
              "lip_protrusion", "larynx_height"]

# Lip group (jaw, lip height, lip protrusion): mean, deviation (mm) and
# loadings of each variable.
LIP_VARIABLES = [
    ("lip_protrusion", 11.0, 4.0, (-0.20, -0.10, 0.90)),
    ("lip_height", 9.0, 3.2, (0.50, 0.85, -0.10)),
    ("lip_width", 42.0, 5.0, (0.20, 0.30, -0.80)),
]
# The lip reference point (mm). The analysis puts the upper lip a fixed
# 8.8 mm above it (0.8 units of 11 mm) for every speaker; the design places
# the upper lip level with the alveolar ridge, 25 mm above the polar centre.
LIP_REFERENCE_X, UPPER_LIP_HEIGHT, UPPER_LIP_OFFSET = -45, 25.0, 8.8

# Tongue group (jaw, tongue body, tongue shape, tongue tip): distance of the
# tongue surface from the inner end of each tongue line (mm), its
# deviation and its loadings. A larger distance is closer to the wall.
FIRST_TONGUE_LINE, LAST_TONGUE_LINE = 3, 18
TONGUE_MEANS = [14, 15, 16, 17, 18, 19, 21, 23, 24, 25, 25, 25, 24, 22, 19, 15]
TONGUE_DEVIATIONS = [4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5]
# Loadings per tongue line, lines 3 to 18, from simple shapes of motion.
TONGUE_LINES = list(range(FIRST_TONGUE_LINE, LAST_TONGUE_LINE + 1))


def line_angle(line):
    """Direction of a grid line in degrees (0: toward the back, 90: up)."""
    if line <= BACK_LINES:
        return FIRST_ANGLE
    return FIRST_ANGLE + ANGLE_STEP * min(line - BACK_LINES, POLAR_LINES)


def bump(line, centre, width):
    return math.exp(-(((line - centre) / width) ** 2))


def pharynx_taper(line):
    """1 on the lower pharynx lines, fading out toward the top of the pharynx."""
    return {7: 0.6, 8: 0.25}.get(line, 1.0 if line < 7 else 0.0)


# Jaw (+ open): the jaw turns down about the condyle, behind and above the
# polar centre, and carries the tongue with it: each tongue point moves at
# right angles to its arm from the pivot, and each line sees that motion
# along its direction. The root, held by the hyoid, follows only in part.
JAW_PIVOT = (30.0, 15.0)  # mm from the polar centre: back, up
JAW_SCALE = 0.0115  # loading per mm of arm
JAW_ROOT_COUPLING = 1.0
# Tongue body (+ back): the tongue body shifts back and a little down; each
# line sees the shift along its direction, and the front lines also see the
# tongue surface, which falls toward the tip, slide back under them.
BODY_SHIFT = (1.0, -0.3)  # back, up
BODY_SCALE = 0.8
BODY_FRONT_SLOPE = [0.15, 0.28, 0.40, 0.52]  # fall of the surface per mm, lines 15-18

# Tongue shape (+ dorsum raised): the tongue arches into a hump under the
# velum and the back of the palate; the root moves forward to make up for
# the volume.
SHAPE_HUMP, SHAPE_CENTRE, SHAPE_WIDTH = 0.78, 11.5, 2.2
SHAPE_ROOT = -0.3

# Tongue tip (+ blade raised, tip drawn back): the blade bunches up toward
# the front of the hard palate while the tip draws back and down, leaving a
# space behind the teeth, and the root draws back: the bunched shape of an
# r-coloured vowel, and in part of the front vowels. At - the tip rises
# toward the alveolar ridge and the blade flattens.
TIP_BLADE, TIP_CENTRE, TIP_WIDTH = 0.9, 15.0, 1.6
TIP_UNDER = {17: -0.2, 18: -0.55}
TIP_ROOT = 0.3


def line_start(line):
    """Inner end of a grid line in mm from the polar centre."""
    spacing = SPACING * LENGTH_SCALE
    if line <= BACK_LINES:
        return (0.0, -(BACK_LINES - line) * spacing)
    if line <= BACK_LINES + POLAR_LINES:
        return (0.0, 0.0)
    return (-(line - BACK_LINES - POLAR_LINES) * spacing, 0.0)


def jaw_loading(line):
    angle = math.radians(line_angle(line))
    direction = (math.cos(angle), math.sin(angle))
    start = line_start(line)
    distance = TONGUE_MEANS[line - FIRST_TONGUE_LINE]
    point = (start[0] + distance * direction[0], start[1] + distance * direction[1])
    arm = (point[0] - JAW_PIVOT[0], point[1] - JAW_PIVOT[1])
    # Opening turns the front down and the bottom back: motion (-arm_y, arm_x).
    motion = (-arm[1], arm[0])
    loading = JAW_SCALE * (motion[0] * direction[0] + motion[1] * direction[1])
    return loading * (JAW_ROOT_COUPLING if line <= BACK_LINES else 1.0)


def body_loading(line):
    angle = math.radians(line_angle(line))
    shift = BODY_SCALE * (BODY_SHIFT[0] * math.cos(angle) + BODY_SHIFT[1] * math.sin(angle))
    if line > BACK_LINES + POLAR_LINES:
        shift -= BODY_SCALE * BODY_FRONT_SLOPE[line - BACK_LINES - POLAR_LINES - 1]
    return shift


def shape_loading(line):
    return SHAPE_HUMP * bump(line, SHAPE_CENTRE, SHAPE_WIDTH) + SHAPE_ROOT * pharynx_taper(line)


def tip_loading(line):
    return (TIP_BLADE * bump(line, TIP_CENTRE, TIP_WIDTH) + TIP_UNDER.get(line, 0.0)
            + TIP_ROOT * pharynx_taper(line))


# The lowest tongue lines sit at the epiglottis and the hyoid, which hold the
# root: every motion there is reduced.
HYOID_HOLD = {3: 0.5, 4: 0.75}


def held(loading):
    return [round(HYOID_HOLD.get(line, 1.0) * loading(line), 2) for line in TONGUE_LINES]


TONGUE_JAW = held(jaw_loading)
TONGUE_BODY = held(body_loading)
TONGUE_SHAPE = held(shape_loading)
TONGUE_TIP = held(tip_loading)
TONGUE_LOADINGS = list(zip(TONGUE_JAW, TONGUE_BODY, TONGUE_SHAPE, TONGUE_TIP))

# Larynx group (jaw, larynx height): the inner (tongue root side) and outer
# (back wall) point of the glottis end, relative to the polar centre (mm).
LARYNX_VARIABLES = [
    ("inner_x", 15.0, 1.0, (0.00, 0.30)),
    ("inner_y", -70.0, 5.0, (-0.20, 0.95)),
    ("outer_x", 27.0, 1.0, (0.00, 0.30)),
    ("outer_y", -70.0, 5.0, (-0.20, 0.95)),
]

# Fixed outer wall per tongue line (mm): pharynx back wall, velum and hard
# palate, alveolar ridge.
WALL = [28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 38, 37, 35, 31, 26]

# Nasal tract of the adult male, nostril end first: one section per
# centimetre (cm^2); docs in the note of the file.
NASAL_SECTION_LENGTH = 1.0  # cm
NASAL_AREAS = [0.80, 1.20, 1.80, 2.50, 3.00, 3.40, 3.50, 3.30, 2.90, 2.20, 1.50]
NASAL_NOTE = """
Only the label word, the section count, the common section length (cm) and
the eleven areas (cm^2) above are read; this note is not.

Nasal tract of an adult, 11 cm from the nostrils to the velopharyngeal port,
both nasal passages taken together, one section per centimetre, nostril end
first:
  0-1 cm   nostrils, together about 0.8 cm^2
  1-3 cm   nasal vestibule, widening behind the nasal valve
  3-8 cm   main nasal cavity; the turbinates fill much of it, leaving narrow
           meatus passages of 3 to 3.5 cm^2 in all
  8-10 cm  the passages merge at the choanae and narrow again
  10-11 cm nasopharynx above the velum, 1.5 cm^2; the analysis replaces the
           area of this last section by the velopharyngeal coupling area.
"""


class Speaker:
    """How a speaker's tract relates to the adult male design.

    size is the length of the neutral tract relative to the male's (the
    length that the inversion's plausibility limits scale with); pharynx
    scales every vertical distance below the polar centre (the grid
    spacing, which the front lines share, and the glottis height); oral
    scales every distance along the grid lines (the depth of the pharynx,
    the oral cavity, the palate and the wall), the horizontal position of
    the glottis, the lips, the sideways width of the tract and the nasal
    tract. The loadings are the male's, so that a parameter means the same
    motion, scaled, for every speaker. f0 is the voice's F0 at the start of
    an utterance (Hz); folds the length of the membranous vocal folds
    relative to the male's.
    """

    def __init__(self, name, description, size, pharynx, oral, f0, folds):
        self.name, self.description = name, description
        self.size, self.pharynx, self.oral, self.f0 = size, pharynx, oral, f0
        self.folds = folds

    def between(self, other, size):
        """A speaker of the given size on the straight line from self to other."""
        share = (size - self.size) / (other.size - self.size)

        def mix(a, b):
            return a + share * (b - a)

        return Speaker(f"size {size:g}", f"a vocal tract of size {size:g} between the child and "
                       "the male", size, mix(self.pharynx, other.pharynx),
                       mix(self.oral, other.oral), mix(self.f0, other.f0),
                       mix(self.folds, other.folds))


# Published vocal-tract anatomy (MRI and X-ray studies of adults and
# children): the adult female tract is about 15 cm long against 17.5 cm for
# the male, with the pharynx about 80 % and the oral cavity about 87 to 90 %
# of the male's; at about ten years the tract is 12 to 13 cm long, the
# pharynx about two thirds and the oral cavity about three quarters of the
# male's. The pharynx grows most at puberty in boys, when the larynx
# descends. Within those ranges the factors give neutral tracts of 14.8 and
# 12.6 cm, the sizes below relative to the male's 17.5 cm. The voices start
# near the mean speaking F0 of men, women and ten-year-olds. The membranous
# vocal folds are shorter than the tract is: about 16 mm in men, 10 mm in
# women and 8 mm at ten years.
SPEAKERS = {
    "male": Speaker("male", "an adult male vocal tract", 1.0, 1.0, 1.0, 120, 1.0),
    "female": Speaker("female", "an adult female vocal tract", 0.84, 0.80, 0.87, 210, 0.62),
    "child": Speaker("child", "the vocal tract of a child of about ten", 0.72, 0.66, 0.76, 240,
                     0.5),
}

# The male voice: F0 falls to 5/6 of its start over an utterance; the slow
# (abduction) glottal area and the peak of the pulses while voicing (cm^2).
# Shorter folds open a glottis that is both shorter and narrower (the
# excursion of the folds grows with their length), so its areas scale with
# the square of the fold length.
F0_FALL, SLOW_AREA, PULSE_AREA = 5 / 6, 0.05, 0.2

RULE = "=" * 78
THIN = "-" * 78


def number(value):
    return f"{value:7.2f}"


def loading_rows(names, loadings):
    rows = []
    for name, row in zip(names, loadings):
        rows.append(" ".join(number(v) for v in row) + "   " + name)
    return rows


def squares(names, loadings):
    return [f"  {name:<14} {sum(v * v for v in row):4.2f}"
            for name, row in zip(names, loadings)]


def group(title, header, comments, names, factors, means, deviations, loadings,
          lip_reference=None):
    lines = [RULE, title, " ".join(str(v) for v in header)]
    lines += comments
    lines += [THIN, "variables:"] + names + ["factors:", " ".join(factors), THIN]
    lines += ["means (mm):"] + [number(v) for v in means]
    lines += ["standard deviations (mm):"] + [number(v) for v in deviations]
    if lip_reference is None:
        lines += ["loadings, one row per variable (" + " ".join(factors) +
                  ") and its name:"]
    else:
        # The reader skips three lines after the lip reference point.
        lines += ["lip reference point, x y (mm):",
                  f"{lip_reference[0]} {lip_reference[1]}", THIN,
                  "loadings, one row per variable; the word after the numbers names the row",
                  "     " + "  ".join(factors)]
    lines += loading_rows(names, loadings)
    lines += ["sum of squared loadings per variable (not read):"]
    lines += squares(names, loadings)
    return lines


def fixed(value, least, most=4):
    """value with `least` decimals when they hold it to 1e-9, else with `most`."""
    return f"{value:.{least}f}" if abs(round(value, least) - value) < 1e-9 else f"{value:.{most}f}"


def short(value):
    """value in the fewest digits, to 0.0001."""
    return f"{round(value, 4):g}"


def model_text(speaker=SPEAKERS["male"]):
    """The model file of `speaker`: the male design scaled by its factors."""
    pharynx, oral = speaker.pharynx, speaker.oral
    tongue_count = LAST_TONGUE_LINE - FIRST_TONGUE_LINE + 1
    assert len(POWER_LAWS) == BACK_LINES + POLAR_LINES + FRONT_LINES
    assert len(TONGUE_MEANS) == len(TONGUE_DEVIATIONS) == len(TONGUE_LOADINGS)
    assert len(TONGUE_MEANS) == len(WALL) == tongue_count

    lines = [
        # Nine lines of free text, which the reader skips.
        f"tractus articulatory model of {speaker.description}, glottis to lips, written",
        "by tools/articulatory_model/make_model.py (edit the design there). Mid-sagittal",
        "plane: x toward the back of the head, y up, face at the left; distances in mm",
        "(length scale 11: 5.5 mm per model unit). Seven parameters in standard",
        "deviations: 1 jaw (+ open), 2 tongue body (+ back), 3 tongue shape (+ dorsum",
        "raised), 4 tongue tip (+ blade raised, tip drawn back), 5 lip height (+ open),",
        "6 lip protrusion (+ protruded), 7 larynx height (+ raised). Grid: 8 horizontal",
        "pharynx lines below the polar centre, 6 polar lines every 15 degrees from the back",
        "to straight up, 4 vertical lines. back polar front spacing(x11mm) angles origin",
        f"{BACK_LINES} {POLAR_LINES} {FRONT_LINES} {short(SPACING * pharynx)} {FIRST_ANGLE} "
        f"{ANGLE_STEP} 0 0",
        "scales: length_scale lip_scale (0: lip sizes use the length scale)",
        f"{LENGTH_SCALE} {LIP_SCALE}",
        "power law per grid line: line  multiplier  exponent"
        "   (area = 1.4 * multiplier * width^exponent)",
    ]
    # The sideways width of the tract scales with the oral cavity.
    lines += [f"{i + 1:2d}  {fixed(m * oral, 2, 3)}  {e:.2f}" for i, (m, e) in enumerate(POWER_LAWS)]

    lip_names = ["unused"] + [v[0] for v in LIP_VARIABLES]
    lines += group(
        "LIP GROUP: protrusion, height and width of the lip opening",
        (4, 1, 0, 0, 3, 2),
        ["Lip tube in front of the upper-lip reference point: protrusion is its length,",
         "height and width the axes of its elliptic opening (mm); negative sizes close it."],
        lip_names, ["jaw", "lip_height", "lip_protrusion"],
        [0.0] + [v[1] * oral for v in LIP_VARIABLES],
        [0.0] + [v[2] * oral for v in LIP_VARIABLES],
        [(0.0, 0.0, 0.0)] + [v[3] for v in LIP_VARIABLES],
        lip_reference=(short(LIP_REFERENCE_X * oral),
                       short(UPPER_LIP_HEIGHT * oral - UPPER_LIP_OFFSET)))

    tongue_names = ["unused"] + [f"tongue_{FIRST_TONGUE_LINE + j}"
                                 for j in range(tongue_count)]
    lines += group(
        "TONGUE GROUP: distance of the tongue surface from the inner end of each tongue line",
        (tongue_count + 1, 1, FIRST_TONGUE_LINE, LAST_TONGUE_LINE, 4, 2),
        [f"Tongue lines {FIRST_TONGUE_LINE} to {LAST_TONGUE_LINE}: "
         "3-8 pharynx, 9-14 polar (velum and palate), 15-18 front.",
         "A distance at or beyond the wall puts the tongue on the wall (closure)."],
        tongue_names, ["jaw", "tongue_body", "tongue_shape", "tongue_tip"],
        [0.0] + [v * oral for v in TONGUE_MEANS], [0.0] + [v * oral for v in TONGUE_DEVIATIONS],
        [(0.0, 0.0, 0.0, 0.0)] + TONGUE_LOADINGS)

    larynx_names = ["unused"] + [v[0] for v in LARYNX_VARIABLES]
    lines += group(
        "LARYNX GROUP: glottis end of the tract, inner and outer point",
        (5, 1, 0, 0, 2, 2),
        ["Glottis end of the tract, relative to the polar centre (mm): inner point on the",
         "front (tongue root) side, outer point on the back wall; + height moves both up."],
        larynx_names, ["jaw", "larynx_height"],
        # x along the pharynx lines scales with the oral cavity, y (the
        # height of the glottis below the polar centre) with the pharynx.
        [0.0] + [v[1] * (oral if v[0].endswith("_x") else pharynx) for v in LARYNX_VARIABLES],
        [0.0] + [v[2] * (oral if v[0].endswith("_x") else pharynx) for v in LARYNX_VARIABLES],
        [(0.0, 0.0)] + [v[3] for v in LARYNX_VARIABLES])

    wall_names = [f"wall_{FIRST_TONGUE_LINE + j}" for j in range(tongue_count)]
    lines += [RULE,
              "WALL: distance of the fixed outer wall from the inner end of each tongue line",
              f"{tongue_count} 0 0 0 0 2",
              "Pharynx back wall on lines 3-8, velum and hard palate on lines 9-17,",
              "alveolar ridge on line 18.",
              THIN, "walls:"] + wall_names
    lines += [THIN, "wall distances (mm),", "one per tongue line, larynx end first:"]
    lines += [number(v * oral) for v in WALL]
    lines += [RULE, "end of the model; nothing below this line is read."]
    if speaker.size != 1.0:
        lines += [f"Size {short(speaker.size)} of the adult male design: the pharynx scaled by "
                  f"{short(pharynx)}, the oral", f"cavity, the lips and the width by {short(oral)}."]
    return "\n".join(lines) + "\n"


def nasal_text(speaker=SPEAKERS["male"]):
    """The nasal tract of `speaker`: the male's, its length scaled with the
    oral cavity and its areas with the square."""
    oral = speaker.oral
    lines = ["nasal_tract", f"{len(NASAL_AREAS)} {fixed(NASAL_SECTION_LENGTH * oral, 1)}",
             " ".join(fixed(a * oral * oral, 2, 3) for a in NASAL_AREAS)]
    text = "\n".join(lines) + "\n" + NASAL_NOTE
    if speaker.size != 1.0:
        text += (f"\nThis speaker's nasal tract is that adult tract with its length scaled by "
                 f"{short(oral)}\nand its areas by {short(oral * oral)}.\n")
    return text


def write(path, text):
    folder = os.path.dirname(path)
    if folder:
        os.makedirs(folder, exist_ok=True)
    with open(path, "w", encoding="ascii", newline="\n") as file:
        file.write(text)


def speaker_text(speaker):
    """The speaker's size and voice, read by the tools that choose a speaker."""
    area_scale = speaker.folds * speaker.folds
    voice = {"f0_start_hz": round(float(speaker.f0), 1), "f0_end_hz": round(speaker.f0 * F0_FALL, 1),
             "vocal_fold_length": round(speaker.folds, 4),
             "slow_area_cm2": round(SLOW_AREA * area_scale, 4),
             "pulse_area_cm2": round(PULSE_AREA * area_scale, 4)}
    document = {"name": speaker.name, "description": speaker.description,
                "size": round(speaker.size, 4), "voice": voice}
    return json.dumps(document, indent=2) + "\n"


def write_speaker(speaker, root, repository):
    """The complete data folder that the analysis reads, under root."""
    write(os.path.join(root, "data", "speaker.json"), speaker_text(speaker))
    specdata = os.path.join(root, "data", "specdata")
    write(os.path.join(specdata, "trelm_spec.dat"), model_text(speaker))
    write(os.path.join(root, "data", "area", "Nt.are"), nasal_text(speaker))
    radiation = os.path.join(repository, "data", "specdata", "rad_imp.dat")
    copy = os.path.join(specdata, "rad_imp.dat")
    if not (os.path.exists(copy) and os.path.samefile(radiation, copy)):
        shutil.copyfile(radiation, copy)


def main():
    repository = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                               "..", ".."))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    choice = parser.add_mutually_exclusive_group()
    choice.add_argument("--speaker", choices=SPEAKERS, help="write this speaker's data folder")
    choice.add_argument("--size", type=float,
                        help="write a speaker between the child and the male, of this size")
    parser.add_argument("output", nargs="?",
                        help="the male model file, or the root of the speaker's data folder")
    arguments = parser.parse_args()
    if arguments.speaker is None and arguments.size is None:
        default = os.path.join(repository, "data", "specdata", "trelm_spec.dat")
        write(arguments.output or default, model_text())
        return
    if arguments.speaker is not None:
        speaker = SPEAKERS[arguments.speaker]
        default = (repository if arguments.speaker == "male"
                   else os.path.join(repository, "data", "speakers", arguments.speaker))
    else:
        child, male = SPEAKERS["child"], SPEAKERS["male"]
        if not child.size <= arguments.size <= male.size:
            parser.error(f"--size must lie within {child.size} .. {male.size}")
        if arguments.output is None:
            parser.error("--size needs the root of the data folder to write")
        speaker = child.between(male, arguments.size)
        default = None
    write_speaker(speaker, arguments.output or default, repository)


if __name__ == "__main__":
    main()
