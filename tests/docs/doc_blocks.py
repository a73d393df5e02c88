"""The code blocks of the documentation that are marked runnable, run as
written: shell commands and transcripts, Octave and Python sessions.

A fenced block is runnable when its info string holds the word `runnable`
after the language (```sh runnable). docs/contributing.md describes the
languages, the other words and how a transcript's output is compared.

    doc_blocks.py --doc README.md --source-dir S --build-dir B --scratch DIR
                  [--octave octave-cli] [--python /usr/bin/python3]
"""

import argparse
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

LANGUAGES = ("sh", "console", "matlab", "python")
# Words a runnable block's info string may hold besides the language, and
# `needs:PROGRAM` for a program the block calls beyond the build's.
OPTIONS = ("runnable", "exact", "server")
# The address the docs give a running `tractus serve`; a block marked
# `server` has it replaced by the address of the server the run starts.
DOCUMENTED_SERVER = "http://127.0.0.1:8080"
COMMAND_SECONDS = 600
STATUS_COMMENT = re.compile(r"#\s*status\s+(\d+)\s*$")


@dataclass
class Block:
    doc: str
    line: int  # of the opening fence, from 1
    language: str
    options: list
    text: str

    @property
    def place(self):
        return f"{self.doc}:{self.line}"

    @property
    def needs(self):
        return [word[len("needs:"):] for word in self.options if word.startswith("needs:")]


def read_blocks(text, doc="doc"):
    """Every fenced block of a Markdown text, runnable or not. A fence is
    three or more backticks indented by at most three blanks (four make an
    indented code block, whose lines are text); a longer fence holds
    shorter ones."""
    blocks, lines = [], text.splitlines()
    opening = re.compile(r"^( {0,3})(`{3,})([^`\s]*)(.*)$")
    i = 0
    while i < len(lines):
        found = opening.match(lines[i])
        if not found:
            i += 1
            continue
        start, body, fence = i, [], found.group(2)
        i += 1
        while i < len(lines) and not re.fullmatch(r" {0,3}" + fence + r"`*\s*", lines[i]):
            body.append(lines[i])
            i += 1
        indent = len(found.group(1))
        body = [line[indent:] if line[:indent].isspace() else line for line in body]
        blocks.append(Block(doc, start + 1, found.group(3), found.group(4).split(),
                            "\n".join(body) + "\n"))
        i += 1
    return blocks


def runnable_blocks(text, doc="doc"):
    """The blocks marked runnable. Raises ValueError for a marked block of a
    language or with a word the runner does not know, so that no block is
    passed over by a slip of the pen."""
    marked = [b for b in read_blocks(text, doc) if "runnable" in b.options]
    for block in marked:
        if block.language not in LANGUAGES:
            raise ValueError(f"{block.place}: a runnable block must be one of "
                             f"{', '.join(LANGUAGES)}, not '{block.language}'")
        unknown = [word for word in block.options
                   if word not in OPTIONS and not re.fullmatch(r"needs:[\w.+-]+", word)]
        if unknown:
            raise ValueError(f"{block.place}: unknown word '{unknown[0]}' in the info string "
                             f"(known: {', '.join(OPTIONS)})")
    return marked


# ---- Transcripts -----------------------------------------------------------

@dataclass
class Command:
    line: int  # within the block, from 1
    text: str
    status: int = 0
    output: list = field(default_factory=list)


def read_transcript(text):
    """The commands of a transcript: a line starting with `$ ` begins one (a
    line ending in a backslash goes on in the next), the lines up to the
    next command are its output. A trailing `# status N` expects exit
    status N instead of 0."""
    commands, lines, i = [], text.splitlines(), 0
    while i < len(lines):
        if not lines[i].startswith("$ "):
            if commands:
                commands[-1].output.append(lines[i])
            elif lines[i].strip():
                raise ValueError(f"line {i + 1}: a transcript starts with a '$ ' command")
            i += 1
            continue
        start, parts = i, [lines[i][2:]]
        while parts[-1].endswith("\\") and i + 1 < len(lines):
            i += 1
            parts.append(lines[i])
        text_of_command = "\n".join(parts)
        status = STATUS_COMMENT.search(parts[-1])
        commands.append(Command(start + 1, text_of_command, int(status.group(1)) if status else 0))
        i += 1
    return commands


NUMBER_IN_DOC = re.compile(r"(?<![\w.])[-+]?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?(?![\w])")
ANY_NUMBER = r"[-+]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][-+]?\d+)?"


# The rate a command reports for the sound it wrote ("hello.wav: 0.758 s
# at 22050 Hz") is what its file holds, not a measurement: it is compared
# as shown even where the other numbers of the line may move.
REPORTED_RATE = re.compile(r"(?<= s at )\d+(?= Hz)")


def line_pattern(line, exact):
    """A regular expression for one shown line of output: `...` stands for
    any text, a run of blanks for any run, and every number but a reported
    rate for any number unless `exact`."""
    line = line.strip()
    pattern, rest = "", line
    rates = {found.start() for found in REPORTED_RATE.finditer(line)}
    numbers = "" if exact else "|(" + NUMBER_IN_DOC.pattern + ")"
    tokens = re.compile(r"(\.\.\.)|([ \t]+)" + numbers)
    while rest:
        found = tokens.search(rest)
        if not found:
            pattern += re.escape(rest)
            break
        pattern += re.escape(rest[:found.start()])
        if found.group(1):
            pattern += ".*?"
        elif found.group(2):
            pattern += r"[ \t]+"
        elif len(line) - len(rest) + found.start() in rates:
            pattern += re.escape(found.group(0))
        else:
            pattern += ANY_NUMBER
        rest = rest[found.end():]
    return pattern


# What a terminal does with the colours and styles of a program's output
# (jq colours its JSON) is not part of the text.
TERMINAL_STYLE = re.compile(r"\x1b\[[0-9;]*m")


def normalised_lines(text):
    text = TERMINAL_STYLE.sub("", text).replace("\r\n", "\n").replace("\r", "\n")
    lines = [line.rstrip() for line in text.split("\n")]
    while lines and not lines[-1]:
        lines.pop()
    return [line.strip() for line in lines]


def output_matches(shown, actual, exact=False):
    """Whether `actual` (the text a command printed) has the form of the
    `shown` lines: line by line as line_pattern reads them, a line that is
    only `...` standing for any number of lines, none included."""
    expected = [line.rstrip() for line in shown]
    while expected and not expected[-1]:
        expected.pop()
    any_lines = r"(?:[^\n]*\n)*?"
    pattern = "".join(any_lines if line.strip() == "..." else line_pattern(line, exact) + r"\n"
                      for line in expected)
    text = "".join(line + "\n" for line in normalised_lines(actual))
    return re.fullmatch(pattern, text) is not None


# ---- Running ---------------------------------------------------------------

class BlockFailed(Exception):
    def __init__(self, message, block=None):
        super().__init__(message)
        self.block = block


def run_on_terminal(command, cwd, env, timeout=COMMAND_SECONDS):
    """Runs `command` with bash, its output and errors on one pseudo-terminal,
    as a reader at a terminal sees them in turn. Returns (status, output)."""
    leader, follower = pty.openpty()
    process = subprocess.Popen(["bash", "-o", "pipefail", "-c", command], cwd=cwd, env=env,
                               stdin=subprocess.DEVNULL, stdout=follower, stderr=follower,
                               start_new_session=True)
    os.close(follower)
    output, deadline = b"", time.monotonic() + timeout
    try:
        while True:
            ready, _, _ = select.select([leader], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                os.killpg(process.pid, signal.SIGKILL)
                raise BlockFailed(f"no end after {timeout} s: {command}")
            try:
                chunk = os.read(leader, 65536)
            except OSError:  # the terminal's last writer has gone
                break
            if not chunk:
                break
            output += chunk
    finally:
        os.close(leader)
    return process.wait(), output.decode("utf-8", "replace")


class Server:
    """`tractus serve --port 0`, started for a block that talks to it."""

    def __init__(self, tool, cwd, env):
        self.process = subprocess.Popen([tool, "serve", "--port", "0"], cwd=cwd, env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
        line = self.process.stdout.readline()
        found = re.search(r"listening on (http://[^/ ]+)/", line)
        if not found:
            self.stop()
            raise BlockFailed(f"tractus serve did not start: {line!r}")
        self.address = found.group(1)

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Runner:
    def __init__(self, source_dir, build_dir, scratch, octave=None, python=None):
        self.source_dir, self.build_dir = Path(source_dir).resolve(), Path(build_dir).resolve()
        self.scratch, self.octave, self.python = Path(scratch).resolve(), octave, python
        self.tool = self.build_dir / "bin" / "tractus"

    def prepare(self):
        """A fresh folder laid out as the source folder the docs speak from:
        the build, the data and the examples linked in, everything written
        lands here. `tractus` and `python3` are on the PATH; HOME is a folder
        of its own."""
        if self.scratch.exists():
            shutil.rmtree(self.scratch)
        (self.scratch / "bin").mkdir(parents=True)
        (self.scratch / "home").mkdir()
        (self.scratch / "build").symlink_to(self.build_dir)
        for name in ("data", "examples"):
            (self.scratch / name).symlink_to(self.source_dir / name)
        if self.python:
            (self.scratch / "bin" / "python3").symlink_to(self.python)
        env = dict(os.environ)
        env.update({
            "PATH": os.pathsep.join([str(self.scratch / "bin"), str(self.build_dir / "bin"),
                                     env.get("PATH", "")]),
            "HOME": str(self.scratch / "home"),
            "PYTHONPATH": str(self.build_dir / "python"),
            "TERM": "dumb",
            "LC_ALL": "C.UTF-8",
        })
        env.pop("DISPLAY", None)
        self.env = env

    def with_server(self, block, run):
        if "server" not in block.options:
            return run(block.text)
        server = Server(str(self.tool), self.scratch, self.env)
        try:
            return run(block.text.replace(DOCUMENTED_SERVER, server.address))
        finally:
            server.stop()

    def run_sh(self, block):
        def run(text):
            result = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", text], cwd=self.scratch,
                                    env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                                    text=True, timeout=COMMAND_SECONDS)
            if result.returncode != 0:
                raise BlockFailed(f"exit status {result.returncode}\n"
                                  f"{result.stdout}{result.stderr}")
        self.with_server(block, run)

    def run_console(self, block):
        def run(text):
            for command in read_transcript(text):
                status, output = run_on_terminal(command.text, self.scratch, self.env)
                where = f"line {block.line + command.line}: $ {command.text}"
                if status != command.status:
                    raise BlockFailed(f"{where}\nexit status {status}, not {command.status}\n"
                                      f"{output}")
                if not output_matches(command.output, output, "exact" in block.options):
                    raise BlockFailed(f"{where}\nprinted:\n{output}\nnot of the form shown:\n"
                                      + "\n".join(command.output))
        self.with_server(block, run)

    def session(self, blocks, program, prelude, marker, suffix):
        """All blocks of one language in one session, in document order; the
        marker printed before each block tells which one failed."""
        script = prelude + "".join(marker(i) + block.text for i, block in enumerate(blocks))
        path = self.scratch / f"session{suffix}"
        path.write_text(script)
        result = subprocess.run(program + [str(path)], cwd=self.scratch, env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=COMMAND_SECONDS)
        if result.returncode != 0:
            started = re.findall(r"@@docblock (\d+)@@", result.stdout)
            block = blocks[int(started[-1])] if started else blocks[0]
            later = len(blocks) - 1 - blocks.index(block)
            raise BlockFailed(f"exit status {result.returncode}"
                              + (f"; the {later} blocks after it did not run" if later else "")
                              + f"\n{result.stdout}{result.stderr}", block)

    def run_octave(self, blocks):
        stubs = Path(__file__).with_name("octave")
        # Packages go to lists and a prefix of the scratch folder, never to
        # the user's or the system's (root's pkg install is global).
        packages = self.scratch / "octave_packages"
        packages.mkdir(exist_ok=True)
        prelude = ("warning('off', 'Octave:shadowed-function');\n"
                   f"addpath('{stubs}');\naddpath('{self.build_dir / 'mex'}');\n"
                   "set(0, 'defaultfigurevisible', 'off');\n"
                   f"pkg('prefix', '{packages}', '{packages}');\n"
                   f"pkg('local_list', '{packages / 'local_list'}');\n"
                   f"pkg('global_list', '{packages / 'global_list'}');\n")
        self.session(blocks, [self.octave, "--no-gui", "--norc", "--no-history", "--quiet",
                              "--no-window-system"], prelude,
                     lambda i: f"\nprintf('@@docblock {i}@@\\n');\n", ".m")

    def run_python(self, blocks):
        prelude = "import matplotlib\nmatplotlib.use('Agg')\nimport tractus\n"
        self.session(blocks, [self.python], prelude,
                     lambda i: f"\nprint('@@docblock {i}@@', flush=True)\n", ".py")

    def run(self, blocks):
        """Runs the blocks; returns the failures and the blocks left out
        because their interpreter is not there."""
        failures = []
        left_out = [b for b in blocks if not all(shutil.which(p, path=self.env["PATH"])
                                                 for p in b.needs)]
        blocks = [b for b in blocks if b not in left_out]
        sessions = {"matlab": (self.octave, self.run_octave),
                    "python": (self.python, self.run_python)}
        for language, (program, run_session) in sessions.items():
            chosen = [b for b in blocks if b.language == language]
            if chosen and not program:
                left_out += chosen
            elif chosen:
                try:
                    run_session(chosen)
                except BlockFailed as failure:
                    failures.append((failure.block, str(failure)))
                except subprocess.TimeoutExpired as failure:
                    failures.append((chosen[0], str(failure)))
        for block in blocks:
            runner = {"sh": self.run_sh, "console": self.run_console}.get(block.language)
            if runner is None:
                continue
            try:
                runner(block)
            except (BlockFailed, subprocess.TimeoutExpired) as failure:
                failures.append((block, str(failure)))
        return failures, left_out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--doc", required=True, help="the Markdown file, relative to the source")
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--octave")
    parser.add_argument("--python")
    arguments = parser.parse_args()
    text = (Path(arguments.source_dir) / arguments.doc).read_text(encoding="utf-8")
    try:
        blocks = runnable_blocks(text, arguments.doc)
    except ValueError as error:
        print(error)
        return 1
    runner = Runner(arguments.source_dir, arguments.build_dir, arguments.scratch,
                    arguments.octave, arguments.python)
    runner.prepare()
    failures, left_out = runner.run(blocks)
    for block in left_out:
        print(f"{block.place}: left out, without {' or '.join(block.needs) or block.language}")
    for block, reason in failures:
        print(f"FAILED {block.place} ({block.language})\n{reason}\n")
    print(f"{arguments.doc}: {len(blocks)} runnable blocks, {len(failures)} failed, "
          f"{len(left_out)} left out")
    if failures:
        print(f"what the blocks wrote is in {runner.scratch}")
        return 1
    # Its links (build among them) would loop a walk of the build folder.
    shutil.rmtree(runner.scratch)
    return 0


if __name__ == "__main__":
    sys.exit(main())
