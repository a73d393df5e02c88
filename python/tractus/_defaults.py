"""The package's defaults: where its data live, the output rate, the speakers,
the names of the parameters and the physical constants."""

import os

from . import _tractus


default_model_dir = os.path.dirname(os.path.abspath(__file__))

#: The rate of a synthesised signal unless a call asks for another, Hz.
output_rate = 10000

#: The speakers a name chooses: the adult male of data/ and the speakers of
#: data/speakers, each a complete data folder.
speakers = _tractus.speaker_names

#: What the seven articulatory parameters move, in the order of `params`.
parameter_names = _tractus.parameter_names

#: Names of the five physical constants, in the order of the `phycons` input.
constant_names = ("air_density", "sound_velocity", "wall_resi", "wall_mass", "wall_comp")

#: Their values at rest air: g/cm^3, cm/s, then the wall resistance, mass and
#: compliance parameters per unit wall area.
default_constants = {
    "air_density": 0.00114,
    "sound_velocity": 35000.0,
    "wall_resi": 1600.0,
    "wall_mass": 1.5,
    "wall_comp": 300000.0,
}
