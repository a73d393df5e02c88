#!/usr/bin/python3
"""Intelligibility of `tractus say`, judged by a speech recognizer.

Every speaker and voice of tractus, and espeak-ng and flite as references,
speak the word lists of word_lists.json: the words of six-word rhyme sets
(which differ in their first or last consonant) and CVC words, in the
carrier phrase "say WORD again" and alone, and a few sentences. sox makes
16 kHz of every sound, and pocketsphinx (its US-English acoustic model)
picks a rhyme-set word among its six candidates (the closed test), finds
the CVC words and sentences with its language model (the open test) and
the phones with its phone model (the phone error rate). Printed: the
figures per talker, the consonant classes kept in the closed test, the
consonants right per talker and their confusions.

Every step is repeatable (sox -R, no dither and no carried-over state in the
decoder), so two runs print the same figures, whatever the number of jobs.
The figures go to the standard output; the time taken to the standard
error. Exits with 77 when the recognizer, sox or the tool is missing.
"""

import argparse
import importlib.util
import multiprocessing
import os
import shutil
import sys
import tempfile
import time
from collections import defaultdict

import report
import talkers as talker_module
from items import WordLists
from recognizer import MODEL_DIR, Recognizer, model_files, read_dictionary
from recognizer import read_samples
from scoring import (ClosedTally, OpenTally, differing_consonant,
                     plain_phones, spoken_phones)

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED = 77


def parse_arguments():
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0],
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--form", choices=("short", "full"), default="short",
                        help="short: four rhyme sets, six CVC words, one "
                        "sentence; espeak-ng's two voices, flite slt and "
                        "its shifted peer (default); full: every list and "
                        "reference voice")
    parser.add_argument("--tool",
                        default=os.path.join(HERE, "..", "..", "build", "bin",
                                             "tractus"),
                        help="the tractus command-line tool")
    parser.add_argument("--rate", type=int,
                        help="sample rate of tractus say (default: its own)")
    parser.add_argument("--jobs", type=int, default=2,
                        help="processes speaking and decoding (default 2)")
    parser.add_argument("--talkers",
                        help="only the talkers whose label contains this")
    parser.add_argument("--keep",
                        help="keep the sounds the recognizer heard in this "
                        "folder")
    parser.add_argument("--lists",
                        default=os.path.join(HERE, "word_lists.json"),
                        help="the word lists (default: word_lists.json)")
    parser.add_argument("--model-dir", default=MODEL_DIR,
                        help=f"the recognizer's model (default {MODEL_DIR})")
    return parser.parse_args()


def missing_tools(arguments):
    """What the benchmark cannot run without, one line each."""
    found = []
    if importlib.util.find_spec("pocketsphinx") is None:
        found.append("the Python module pocketsphinx (Debian package "
                     "python3-pocketsphinx)")
    for path in model_files(arguments.model_dir).values():
        if not os.path.exists(path):
            found.append(f"{path} (Debian package pocketsphinx-en-us)")
    if not shutil.which("sox"):
        found.append("sox (Debian package sox)")
    if not os.access(arguments.tool, os.X_OK):
        found.append(f"the tractus tool at {arguments.tool}")
    return found


# The recognizer of a worker process, made once by the pool's initializer.
worker_recognizer = None


def start_worker(model_dir):
    global worker_recognizer
    worker_recognizer = Recognizer(model_dir)


def judge(task):
    """Speak one item with one talker and ask the recognizer about it."""
    talker, item, tool, rate, keep = task
    with tempfile.TemporaryDirectory() as folder:
        raw = os.path.join(folder, "raw.wav")
        judged = os.path.join(folder, "judged.wav")
        raw_rate = talker_module.speak(talker, item, raw, judged, tool, rate)
        samples = read_samples(judged)
        if keep:
            name = f"{item.test}_{item.context}_{item.text.replace(' ', '_')}"
            kept = os.path.join(keep, talker.label.replace(" ", "_"))
            os.makedirs(kept, exist_ok=True)
            shutil.copy(judged, os.path.join(kept, name + ".wav"))
    result = {"raw_rate": raw_rate}
    recognizer = worker_recognizer
    if item.test == "closed":
        result["answer"] = recognizer.closed(samples, item.candidates,
                                             item.before, item.after)
    else:
        result["words"] = recognizer.words(samples)
        result["phones"] = spoken_phones(recognizer.phones(samples))
    return result


def tally(talkers, items, results, lists):
    """Closed and open tallies per talker and per group of talkers."""
    pronunciations = lists.all_words()
    closed = defaultdict(lambda: ClosedTally(lists.consonants))
    opened = defaultdict(OpenTally)
    tasks = ((t, i) for t in talkers for i in items)
    for (talker, item), result in zip(tasks, results):
        keys = (talker.label, talker.group)
        if item.test == "closed":
            target = differing_consonant(
                plain_phones(pronunciations[item.target]), item.position)
            answer = result["answer"]
            response = None if answer is None else differing_consonant(
                plain_phones(pronunciations[answer]), item.position)
            for key in keys:
                closed[key].add(item.context, item.position, target,
                                response)
            continue
        for key in keys:
            if item.test == "word":
                opened[key].add_word(item.context, item.target,
                                     result["words"])
            else:
                opened[key].add_sentence(item.text.split(), result["words"])
            opened[key].add_phones(plain_phones(item.phonemes),
                                   result["phones"])
    return closed, opened


def chosen_talkers(arguments):
    chosen = talker_module.tractus_talkers()
    missing = talker_module.missing_systems()
    for name in missing:
        print(f"{name} is not installed: its voices are left out")
    chosen += [
        t for t in talker_module.reference_talkers(arguments.form)
        if t.system not in missing
    ]
    if arguments.talkers:
        chosen = [t for t in chosen if arguments.talkers in t.label]
    return chosen


def main():
    arguments = parse_arguments()
    missing = missing_tools(arguments)
    if missing:
        print("Intelligibility benchmark skipped; missing: " +
              "; ".join(missing))
        return SKIPPED
    lists = WordLists(arguments.lists)
    problems = lists.problems(
        read_dictionary(model_files(arguments.model_dir)["dictionary"]))
    if problems:
        print("The word lists are not usable:\n  " + "\n  ".join(problems))
        return 1
    talkers = chosen_talkers(arguments)
    if not talkers:
        print(f"No talker's label contains '{arguments.talkers}'")
        return 1
    items = lists.items(arguments.form)
    tool = os.path.abspath(arguments.tool)
    tasks = [(t, i, tool, arguments.rate, arguments.keep)
             for t in talkers for i in items]

    started = time.monotonic()
    with multiprocessing.Pool(arguments.jobs, start_worker,
                              (arguments.model_dir, )) as pool:
        results = pool.map(judge, tasks, chunksize=4)
    closed, opened = tally(talkers, items, results, lists)

    said_rates = sorted({
        result["raw_rate"]
        for task, result in zip(tasks, results) if task[0].system == "tractus"
    })
    counts = {test: sum(item.test == test for item in items)
              for test in ("closed", "word", "sentence")}
    print(f"Intelligibility of tractus say ({arguments.form} form), judged "
          "by pocketsphinx (en-us)")
    print(f"{counts['closed']} closed, {counts['word']} CVC and "
          f"{counts['sentence']} sentence utterances per talker" +
          (f"; tractus say at {', '.join(map(str, said_rates))} Hz"
           if said_rates else ""))
    groups = list(dict.fromkeys(t.group for t in talkers))
    for block in (report.summary(talkers, closed, opened),
                  report.features(talkers, closed),
                  report.consonants(talkers, closed, lists.consonants),
                  report.confusions(groups, closed, lists.consonants)):
        print()
        print("\n".join(block))
    print(f"{len(tasks)} utterances in {time.monotonic() - started:.0f} s "
          f"with {arguments.jobs} jobs",
          file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
