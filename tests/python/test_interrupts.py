"""Long calls give way: Ctrl-C stops a synthesis, a batch, a fit, a track
fit or a copy within a second and the interpreter goes on; a thread count that the system cannot start is
refused with a message instead of ending the process; a property read that
waits for a busy synthesiser lets the other Python threads run."""

import os
import pathlib
import signal
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pytest

import tractus
from conftest import vowel_call

here = pathlib.Path(__file__).resolve().parent


def run_child(source, *arguments, **options):
    """Runs `source` in a fresh interpreter that imports tractus and the
    shared inputs, with `arguments` as sys.argv[1:]."""
    prelude = textwrap.dedent(f"""
        import sys, time
        import numpy as np
        sys.path.insert(0, {str(here)!r})
        import tractus
        from conftest import vowel_call
    """)
    return subprocess.Popen(
        [sys.executable, "-c", prelude + textwrap.dedent(source), *arguments],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=os.environ.copy(),
        **options,
    )


# Each long call takes ten seconds or more when nothing stops it.
interrupted_child = """
    import signal
    signal.signal(signal.SIGINT, signal.default_int_handler)
    kind = sys.argv[1]
    short = vowel_call()
    expected = tractus.Synthesiser().synthesise(**short)
    rows = np.random.default_rng(3).uniform(-2, 2, size=(300000, 8))
    rows[:, 7] = 0
    # A track of 3000 frames moving between vowels, fitted for minutes.
    times = np.arange(3000) * 0.01
    track = np.column_stack([600 + 150 * np.sin(times * 3), 1400 + 500 * np.cos(times * 2),
                             np.full(times.size, 2600.0)])
    fitted = tractus.fit([700, 1200, 2600])
    # Some 50 s of speech, copied for many seconds.
    speech = np.tile(tractus.say("HH AW1 AA1 R Y UW1 _ T AH0 D EY1", rate=16000)[0], 30)
    long_calls = {
        "synthesise": lambda: tractus.Synthesiser().synthesise(
            **vowel_call(duration_ms=600000.0, sections=40)),
        "analyse_batch": lambda: tractus.analyse_batch(rows, threads=2),
        "synthesise_batch": lambda: tractus.synthesise_batch(
            [vowel_call(duration_ms=600000.0, sections=40)] * 4, threads=2),
        "fit": lambda: [tractus.fit([700, 1200, 2600], starts=1000) for _ in range(3)],
        "fit_track": lambda: tractus.fit_track(times, track),
        "copy": lambda: tractus.copy(speech, 16000, threads=1),
        "copy_batch": lambda: tractus.copy_batch([speech] * 4, 16000, threads=2),
    }
    print("starting", flush=True)
    try:
        long_calls[kind]()
        print("finished", flush=True)
    except KeyboardInterrupt:
        print("interrupted", time.monotonic(), flush=True)
    assert np.array_equal(tractus.Synthesiser().synthesise(**short), expected)
    assert len(tractus.analyse_batch(rows[:100], threads=2)) == 100
    assert np.array_equal(tractus.fit([700, 1200, 2600]).parameters, fitted.parameters)
    print("went on", flush=True)
"""


@pytest.mark.parametrize("kind", ["synthesise", "analyse_batch", "synthesise_batch", "fit",
                                  "fit_track", "copy", "copy_batch"])
def test_ctrl_c_stops_a_long_call_within_a_second_and_the_interpreter_goes_on(kind):
    child = run_child(interrupted_child, kind)
    try:
        assert child.stdout.readline() == "starting\n"
        time.sleep(0.5)  # well inside the long call
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=60)
    finally:
        child.kill()
    lines = out.splitlines()
    assert child.returncode == 0, err
    assert lines[0].startswith("interrupted"), out
    assert float(lines[0].split()[1]) - sent < 1.0
    assert lines[-1] == "went on"


limited_child = """
    import resource
    rows = np.zeros((32 * 1024, 8))
    expected = tractus.analyse_batch(rows[:64], threads=2)
    def limit_address_space(size):
        resource.setrlimit(resource.RLIMIT_AS, (size, resource.RLIM_INFINITY))
    def address_space_in_use():
        with open("/proc/self/status") as status:
            size = next(line for line in status if line.startswith("VmSize"))
        return int(size.split()[1]) * 1024

    # More threads than rows need only as many workers as the rows keep busy.
    limit_address_space(8 * 10**9)
    small = tractus.analyse_batch(rows[:4], threads=1000)
    assert np.array_equal(small.formants, expected.formants[:4], equal_nan=True)

    # Room for a few dozen thread stacks, and a batch that could use 1024.
    limit_address_space(address_space_in_use() + 256 * 2**20)
    for call in (lambda: tractus.analyse_batch(rows, threads=1024),
                 lambda: tractus.synthesise_batch([vowel_call(duration_ms=5.0)] * 1024,
                                                  threads=1024)):
        try:
            call()
            print("not refused")
        except RuntimeError as error:
            print(error)
    again = tractus.analyse_batch(rows[:64], threads=4)
    assert np.array_equal(again.formants, expected.formants, equal_nan=True)
    print("went on")
"""


def test_threads_the_system_cannot_start_are_refused_and_the_interpreter_goes_on():
    child = run_child(limited_child)
    out, err = child.communicate(timeout=120)
    assert child.returncode == 0, err
    lines = out.splitlines()
    assert len(lines) == 3, out
    for line in lines[:2]:
        assert line.startswith("could not start worker thread ") and " of 1024 (" in line, line
        assert line.endswith("; ask for fewer threads"), line
    assert lines[2] == "went on"


def test_a_property_read_waiting_for_a_synthesis_lets_other_threads_run():
    synthesiser = tractus.Synthesiser()
    # About two seconds of work on one core.
    synthesis = threading.Thread(target=synthesiser.synthesise,
                                 kwargs=vowel_call(duration_ms=120000.0, sections=40))
    stop = threading.Event()
    ticks = []

    def count():
        while not stop.is_set():
            ticks.append(time.monotonic())
            time.sleep(0.001)

    counter = threading.Thread(target=count)
    counter.start()
    synthesis.start()
    time.sleep(0.3)
    assert synthesis.is_alive()
    started = time.monotonic()
    assert synthesiser.noise_offset == 1
    waited = time.monotonic() - started
    stop.set()
    synthesis.join()
    counter.join()
    assert waited > 0.5  # the read did wait for the synthesis
    during = [t for t in ticks if started <= t <= started + waited]
    # The counter went on all along: no gap near the length of the wait.
    gaps = np.diff([started, *during, started + waited])
    assert gaps.max() < waited / 4, (gaps.max(), waited)
