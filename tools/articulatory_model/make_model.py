#!/usr/bin/python3
"""Writes the articulatory model file of the analysis from its design numbers.

    /usr/bin/python3 tools/articulatory_model/make_model.py [OUTPUT]

OUTPUT defaults to data/specdata/trelm_spec.dat beside this script's
repository. The design (grid, power laws, factor loadings, wall) is the
table of numbers below; docs/articulatory_model.md explains it. Distances
are in mm, loadings per standard deviation of a parameter.
"""

import math
import os
import sys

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
LIP_REFERENCE = (-45, 16.2)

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


def model_text():
    tongue_count = LAST_TONGUE_LINE - FIRST_TONGUE_LINE + 1
    assert len(POWER_LAWS) == BACK_LINES + POLAR_LINES + FRONT_LINES
    assert len(TONGUE_MEANS) == len(TONGUE_DEVIATIONS) == len(TONGUE_LOADINGS)
    assert len(TONGUE_MEANS) == len(WALL) == tongue_count

    lines = [
        # Nine lines of free text, which the reader skips.
        "tractus articulatory model of an adult male vocal tract, glottis to lips, written",
        "by tools/articulatory_model/make_model.py (edit the design there). Mid-sagittal",
        "plane: x toward the back of the head, y up, face at the left; distances in mm",
        "(length scale 11: 5.5 mm per model unit). Seven parameters in standard",
        "deviations: 1 jaw (+ open), 2 tongue body (+ back), 3 tongue shape (+ dorsum",
        "raised), 4 tongue tip (+ blade raised, tip drawn back), 5 lip height (+ open),",
        "6 lip protrusion (+ protruded), 7 larynx height (+ raised). Grid: 8 horizontal",
        "pharynx lines below the polar centre, 6 polar lines every 15 degrees from the back",
        "to straight up, 4 vertical lines. back polar front spacing(x11mm) angles origin",
        f"{BACK_LINES} {POLAR_LINES} {FRONT_LINES} {SPACING} {FIRST_ANGLE} {ANGLE_STEP} 0 0",
        "scales: length_scale lip_scale (0: lip sizes use the length scale)",
        f"{LENGTH_SCALE} {LIP_SCALE}",
        "power law per grid line: line  multiplier  exponent"
        "   (area = 1.4 * multiplier * width^exponent)",
    ]
    lines += [f"{i + 1:2d}  {m:.2f}  {e:.2f}" for i, (m, e) in enumerate(POWER_LAWS)]

    lip_names = ["unused"] + [v[0] for v in LIP_VARIABLES]
    lines += group(
        "LIP GROUP: protrusion, height and width of the lip opening",
        (4, 1, 0, 0, 3, 2),
        ["Lip tube in front of the upper-lip reference point: protrusion is its length,",
         "height and width the axes of its elliptic opening (mm); negative sizes close it."],
        lip_names, ["jaw", "lip_height", "lip_protrusion"],
        [0.0] + [v[1] for v in LIP_VARIABLES],
        [0.0] + [v[2] for v in LIP_VARIABLES],
        [(0.0, 0.0, 0.0)] + [v[3] for v in LIP_VARIABLES],
        lip_reference=LIP_REFERENCE)

    tongue_names = ["unused"] + [f"tongue_{FIRST_TONGUE_LINE + j}"
                                 for j in range(tongue_count)]
    lines += group(
        "TONGUE GROUP: distance of the tongue surface from the inner end of each tongue line",
        (tongue_count + 1, 1, FIRST_TONGUE_LINE, LAST_TONGUE_LINE, 4, 2),
        [f"Tongue lines {FIRST_TONGUE_LINE} to {LAST_TONGUE_LINE}: "
         "3-8 pharynx, 9-14 polar (velum and palate), 15-18 front.",
         "A distance at or beyond the wall puts the tongue on the wall (closure)."],
        tongue_names, ["jaw", "tongue_body", "tongue_shape", "tongue_tip"],
        [0.0] + TONGUE_MEANS, [0.0] + TONGUE_DEVIATIONS,
        [(0.0, 0.0, 0.0, 0.0)] + TONGUE_LOADINGS)

    larynx_names = ["unused"] + [v[0] for v in LARYNX_VARIABLES]
    lines += group(
        "LARYNX GROUP: glottis end of the tract, inner and outer point",
        (5, 1, 0, 0, 2, 2),
        ["Glottis end of the tract, relative to the polar centre (mm): inner point on the",
         "front (tongue root) side, outer point on the back wall; + height moves both up."],
        larynx_names, ["jaw", "larynx_height"],
        [0.0] + [v[1] for v in LARYNX_VARIABLES],
        [0.0] + [v[2] for v in LARYNX_VARIABLES],
        [(0.0, 0.0)] + [v[3] for v in LARYNX_VARIABLES])

    wall_names = [f"wall_{FIRST_TONGUE_LINE + j}" for j in range(tongue_count)]
    lines += [RULE,
              "WALL: distance of the fixed outer wall from the inner end of each tongue line",
              f"{tongue_count} 0 0 0 0 2",
              "Pharynx back wall on lines 3-8, velum and hard palate on lines 9-17,",
              "alveolar ridge on line 18.",
              THIN, "walls:"] + wall_names
    lines += [THIN, "wall distances (mm),", "one per tongue line, larynx end first:"]
    lines += [number(v) for v in WALL]
    lines += [RULE, "end of the model; nothing below this line is read."]
    return "\n".join(lines) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "..", "data", "specdata", "trelm_spec.dat")
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(default)
    with open(output, "w", encoding="ascii", newline="\n") as file:
        file.write(model_text())


if __name__ == "__main__":
    main()
