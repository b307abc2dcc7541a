#!/usr/bin/python3
# Crash-consistency test of kylogcfg: tool runs killed at random instants must leave every
# store file whole, lose no acknowledged edit, hold no lock and leave no stale temporary file;
# applies of state documents over several products killed at random instants must leave no
# torn file and no inconsistent store; and runs of the operations on many records at once
# (every originator, every log set, an originator with all its settings, a deletion),
# killed at random instants, must leave each file they change as it was or as the whole
# operation makes it, never a mix.
# SPDX-License-Identifier: MIT
"""Usage: crash_consistency.py <path to kylogcfg> [--kills N] [--writers W] [--seed S] [--apply-kills N]"""
import json

import argparse
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PRODUCTS = (1, 2, 3)
READERS = 2
KILL_SHARE = 0.5
LOCK_TIMEOUT = 30
RUN_TIMEOUT = LOCK_TIMEOUT + 30
TIME_LIMIT = 75.0
STALE_AGE = 120
TEMP_NAME = re.compile(r"^\..+\.brellog-[A-Za-z0-9]{6}$")
SIZE_BASE = 100000
PAIR = "DebugLevel/MaxLogFileSizeKB"


class Tool:
    """Runs kylogcfg against one private store."""

    def __init__(self, binary, store):
        self.binary = binary
        self.env = dict(os.environ, BRELLOG_CONFIG_DIR=store, BRELLOG_LOCK_TIMEOUT=str(LOCK_TIMEOUT),
                        LC_ALL="C")

    def spawn(self, args, env=None):
        return subprocess.Popen([self.binary, *args], env=env or self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def run(self, args, env=None):
        """Runs to the end; returns (status, output), status None when it hung."""
        process = self.spawn(args, env)
        try:
            out, err = process.communicate(timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired:
            process.kill()
            out, err = process.communicate()
            return None, out + err
        return process.returncode, out + err

    def run_killed(self, args, delay):
        """Kills the run after delay seconds unless it ended before; returns (status, output)."""
        process = self.spawn(args)
        time.sleep(delay)
        process.kill()
        out, err = process.communicate()
        return process.returncode, out + err


class Key:
    """One setting that a single writer owns: the values its runs wrote, in the order they
    began, and how each run ended."""

    def __init__(self, name, setting, record):
        self.name = name
        self.setting = setting
        self.record = record
        self.tried = []
        self.outcomes = []
        self.acked = None

    def begin(self, value):
        self.tried.append(value)

    def end(self, outcome):
        self.outcomes.append(outcome)
        if outcome == "acked":
            self.acked = len(self.outcomes) - 1

    def possible_now(self):
        """The values the store may hold: the last acknowledged one and any killed after it."""
        later = zip(self.tried[self.acked:], self.outcomes[self.acked:])
        return {value for value, outcome in later if outcome != "failed"}


class Writer:
    """The records and keys of one writer, and the edits it makes of them."""

    def __init__(self, number):
        self.number = number
        self.product = PRODUCTS[number % len(PRODUCTS)]
        origin = ["--prodid", str(self.product), "--orgid", str(100 + number)]
        logset = ["--prodid", str(self.product), "--logset", f"w{number}"]
        self.size = Key(f"writer {number} originator {PAIR}", PAIR, origin)
        self.ident = Key(f"writer {number} originator SyslogIdent", "SyslogIdent", origin)
        self.file = Key(f"writer {number} log set FileName", "FileName", logset)
        self.keys = [self.size, self.ident, self.file]
        if number == 0:
            self.jvm = Key("host-wide JVMPath", "JVMPath", [])
            self.keys.append(self.jvm)
        self.seq = 0
        self.durations = []

    def first_edits(self):
        """One edit of each key, so that every record exists before the first kill."""
        host = [self.jvm_edit()] if self.number == 0 else []
        return [self.size_edit(), self.ident_edit(), self.file_edit()] + host

    def last_edits(self):
        """One edit in each folder: a product's record, and (writer 0 owns it) the host."""
        self.seq += 1
        return [self.size_edit(), self.jvm_edit()]

    def next_edit(self, rng):
        self.seq += 1
        choice = rng.random()
        if self.number == 0 and choice < 0.15:
            return self.jvm_edit()
        if choice < 0.55:
            return self.size_edit()
        if choice < 0.8:
            return self.file_edit()
        return self.ident_removal() if rng.random() < 0.4 else self.ident_edit()

    def size_edit(self):
        level, size = self.seq % 7, SIZE_BASE + self.seq
        settings = ["--setting", f"DebugLevel={level}", "--setting", f"MaxLogFileSizeKB={size}"]
        return self.size, ["--add", *self.size.record, *settings], f"{level}/{size}"

    def ident_edit(self):
        value = f"w{self.number}-{self.seq}"
        return self.ident, ["--add", *self.ident.record, "--setting", f"SyslogIdent={value}"], value

    def ident_removal(self):
        return self.ident, ["--remove", *self.ident.record, "--setting", "SyslogIdent"], ""

    def file_edit(self):
        value = f"/logs/w{self.number}/{self.seq}.log"
        return self.file, ["--add", *self.file.record, "--setting", f"FileName={value}"], value

    def jvm_edit(self):
        value = f"/x/{self.seq}"
        return self.jvm, ["--add", "--setting", f"JVMPath={value}"], value

    def kill_delay(self, rng):
        """A random instant within a typical run of this writer."""
        span = statistics.median(self.durations[-20:]) if self.durations else 0.005
        return rng.uniform(0, min(span, 0.05))


class Report:
    """Violations and counters shared by all threads."""

    def __init__(self):
        self.lock = threading.Lock()
        self.violations = []
        self.counts = dict(kills=0, acked=0, killed=0, reads=0, leftovers=0, removed=0,
                           all_kills=0, all_acked=0, left_old=0, left_new=0, left_between=0, torn=0,
                           inconsistent=0, lost=0)

    def fail(self, text):
        with self.lock:
            self.violations.append(text)

    def add(self, counter, amount=1):
        with self.lock:
            self.counts[counter] += amount

    def claim_kill(self, limit):
        with self.lock:
            if self.counts["kills"] >= limit:
                return False
            self.counts["kills"] += 1
            return True


def message_of(output):
    """The last message of a run, its listing's headings and `Name = value` lines left out."""
    lines = [line for line in output.splitlines() if line.strip() and " = " not in line and line[-1] != ":"]
    return lines[-1][:200] if lines else "(no message)"


def settings_of(output):
    """The `Name = value` lines of a listing."""
    pairs = (line.partition(" = ") for line in output.splitlines())
    return {name: value for name, sep, value in pairs if sep}


def value_of(key, settings):
    if key.setting == PAIR:
        return f"{settings.get('DebugLevel')}/{settings.get('MaxLogFileSizeKB')}"
    return settings.get(key.setting, "")


def listing_args(key):
    return ["--list", *key.record]


def apply(tool, report, writer, edit, rng=None):
    """Runs one edit, killed at a random instant when rng is given, and records its outcome."""
    key, args, value = edit
    key.begin(value)
    if rng is None:
        start = time.monotonic()
        status, output = tool.run(args)
        writer.durations.append(time.monotonic() - start)
    else:
        status, output = tool.run_killed(args, writer.kill_delay(rng))
    if status == 0:
        key.end("acked")
        report.add("acked")
    elif status == -signal.SIGKILL:
        key.end("killed")
        report.add("killed")
    else:
        key.end("failed")
        report.fail(f"{key.name}: `kylogcfg {' '.join(args)}` exited {status}: {message_of(output)}")


def write_loop(tool, report, writer, rng, kills, deadline):
    while report.counts["kills"] < kills and time.monotonic() < deadline:
        edit = writer.next_edit(rng)
        killing = rng.random() < KILL_SHARE and report.claim_kill(kills)
        apply(tool, report, writer, edit, rng if killing else None)


def check_read(report, key, floor, value):
    """A read shows a value written no earlier than the last one acknowledged before it began."""
    if value in key.tried[floor:]:
        return
    if value in key.tried:
        report.fail(f"read of {key.name} showed {value!r}, older than the acknowledged "
                    f"{key.tried[floor]!r}")
    else:
        report.fail(f"read of {key.name} showed {value!r}, which no writer wrote")


def read_once(tool, report, writer, rng):
    chosen = rng.choice(writer.keys)
    shown = [key for key in writer.keys if key.record == chosen.record]
    floors = [key.acked for key in shown]
    status, output = tool.run(listing_args(chosen))
    report.add("reads")
    if status != 0:
        report.fail(f"read of {chosen.name} exited {status}: {message_of(output)}")
        return
    settings = settings_of(output)
    for key, floor in zip(shown, floors):
        check_read(report, key, floor, value_of(key, settings))


def read_loop(tool, report, writers, rng, done):
    while not done.is_set():
        read_once(tool, report, rng.choice(writers), rng)


def register(tool, report, files):
    for product in PRODUCTS:
        config = f"{files}/p{product}.cfg"
        args = ["--add", "--prodid", str(product), "--names", f"p{product}", "--config", config]
        status, output = tool.run(args)
        if status != 0 or "The configuration was added." not in output:
            report.fail(f"registering product {product} exited {status}: {message_of(output)}")


def make_store(tool, report, writers, files):
    """Registers the products and gives every writer's records their first values."""
    register(tool, report, files)
    if report.violations:
        return
    for writer in writers:
        for edit in writer.first_edits():
            apply(tool, report, writer, edit)


def started(target, *args):
    thread = threading.Thread(target=target, args=args)
    thread.start()
    return thread


def run_writers(tool, report, writers, args):
    """Runs the writers and readers at once until the kills are spent."""
    deadline = time.monotonic() + TIME_LIMIT
    done = threading.Event()
    rngs = [random.Random(f"{args.seed}/{n}") for n in range(len(writers) + READERS)]
    writing = [started(write_loop, tool, report, w, rngs[w.number], args.kills, deadline) for w in writers]
    reading = [started(read_loop, tool, report, writers, rng, done) for rng in rngs[len(writers):]]
    for thread in writing:
        thread.join()
    done.set()
    for thread in reading:
        thread.join()
    if report.counts["kills"] < args.kills:
        print(f"note: the time limit stopped the run after {report.counts['kills']} kills")


def check_listings(tool, report, writers):
    """Every store file and product file still parses."""
    listings = [["--list"]] + [["--list", "--prodid", str(p)] for p in PRODUCTS]
    listings += [listing_args(key) for w in writers for key in (w.size, w.file)]
    for args in listings:
        status, output = tool.run(args)
        if status != 0:
            report.fail(f"`kylogcfg {' '.join(args)}` exited {status}: {message_of(output)}")


def check_nothing_lost(tool, report, writers):
    """Each key holds its last acknowledged value or a later killed one (a listing that fails
    is reported by check_listings)."""
    for key in (k for w in writers for k in w.keys):
        status, output = tool.run(listing_args(key))
        stored = value_of(key, settings_of(output))
        if status == 0 and stored not in key.possible_now():
            report.fail(f"{key.name}: stored {stored!r}, but the last acknowledged value was "
                        f"{key.tried[key.acked]!r}")


def check_lock_free(tool, report):
    env = dict(tool.env, BRELLOG_LOCK_TIMEOUT="0")
    status, output = tool.run(["--list"], env)
    if status != 0:
        report.fail(f"the store is still locked: a run that tries the lock once exited {status}: "
                    f"{message_of(output)}")


def temp_files(folders):
    return {os.path.join(f, name) for f in folders for name in os.listdir(f) if TEMP_NAME.match(name)}


def backdate(path):
    old = time.time() - STALE_AGE
    os.utime(path, (old, old))


def plant(path):
    with open(path, "w") as planted:
        planted.write("planted\n")


def check_temps_removed(tool, report, writers, store, files):
    """Backdated leftovers go with the next write in their folder; other files stay."""
    leftovers = temp_files([store, files])
    report.add("leftovers", len(leftovers))
    foreign = os.path.join(store, ".products.cfg.AbC123")
    fresh = os.path.join(files, ".p1.cfg.brellog-Fr3sh1")
    plant(foreign)
    plant(fresh)
    for path in leftovers | {foreign}:
        backdate(path)
    for edit in writers[0].last_edits():
        apply(tool, report, writers[0], edit)
    remaining = temp_files([store, files]) - {fresh}
    report.add("removed", len(leftovers - remaining))
    for path in sorted(remaining):
        kind = "stale temporary file" if path in leftovers else "temporary file of a completed write"
        report.fail(f"{kind} not removed: {path}")
    for path in (foreign, fresh):
        if not os.path.exists(path):
            report.fail(f"a file the cleanup must keep was removed: {path}")


def print_summary(report, seconds, seed):
    c = report.counts
    print(f"kills: {c['kills']}, acknowledged runs: {c['acked']}, killed runs: {c['killed']}, "
          f"reads checked: {c['reads']}, leftovers found: {c['leftovers']}, removed: {c['removed']}, "
          f"wall time: {seconds:.1f} s, seed: {seed}")
    print(f"operations on many records: kills: {c['all_kills']}, acknowledged runs: {c['all_acked']}, "
          f"killed runs that left the files as they were: {c['left_old']}, as the operation makes them: "
          f"{c['left_new']}, some of each: {c['left_between']}; torn: {c['torn']}, "
          f"inconsistent: {c['inconsistent']}, lost: {c['lost']}")


# ---- operations on many records at once, each killed at a random instant ----

ALL_ORIGINATORS = 200
ALL_LOG_SETS = 200
MANY = 5  # the product with many records
FEW = 6  # a product with only log sets, which may be deleted
ALL_OPERATIONS = (
    ("every originator's settings", ["--add", "-p", str(MANY), "-o", "ALL", "-s", "DebugLevel=6", "-s", "SyslogIdent=all"]),
    ("a setting of every originator removed", ["--remove", "-p", str(MANY), "-o", "ALL", "-s", "SyslogIdent"]),
    ("every originator removed", ["--remove", "-p", str(MANY), "-o", "ALL"]),
    ("a setting of every log set removed", ["--remove", "-p", str(MANY), "-g", "ALL", "-s", "FileName"]),
    ("every log set removed", ["--remove", "-p", str(MANY), "-g", "ALL"]),
    ("an originator removed with all its settings", ["--remove", "-p", str(MANY), "-o", "7"]),
    ("a deletion", ["--delete", "-p", str(FEW)]),
)


class Trials:
    """The state every trial starts from, and what each operation makes of it when it runs
    to its end."""

    def __init__(self, tool, store, files):
        self.tool = tool
        self.store = store
        self.paths = [os.path.join(store, "products.cfg"), os.path.join(store, "host.cfg"),
                      os.path.join(files, "many.cfg"), os.path.join(files, "few.cfg")]
        self.base = None
        self.made = {}
        self.durations = {}

    def contents(self):
        """Every file's bytes; None for one that does not exist."""
        held = {}
        for path in self.paths:
            try:
                with open(path, "rb") as file:
                    held[path] = file.read()
            except FileNotFoundError:
                held[path] = None
        return held

    def restore(self):
        for path, content in self.base.items():
            if content is None:
                if os.path.exists(path):
                    os.unlink(path)
            else:
                with open(path, "wb") as file:
                    file.write(content)

    def made_by(self, name, args):
        """The files as the operation leaves them when it runs to its end, from the base."""
        if name not in self.made:
            self.restore()
            start = time.monotonic()
            status, output = self.tool.run(args)
            self.durations[name] = time.monotonic() - start
            if status != 0:
                raise RuntimeError(f"{name}: `kylogcfg {' '.join(args)}` exited {status}: {message_of(output)}")
            self.made[name] = self.contents()
        return self.made[name]


def make_many_records(tool, files):
    """Registers the two products and gives the first many originators and log sets; the
    second has one log set only."""
    for product, name in ((MANY, "many"), (FEW, "few")):
        status, output = tool.run(["--add", "-p", str(product), "-n", name, "-c", f"{files}/{name}.cfg"])
        if status != 0:
            raise RuntimeError(f"registering product {product} exited {status}: {message_of(output)}")
    status, output = tool.run(["--add", "--setting", "JVMPath=/opt/java"])
    if status != 0:
        raise RuntimeError(f"a host-wide setting exited {status}: {message_of(output)}")
    sections = [f"[originator {n}]\nDebugLevel = 2\nSyslogIdent = \"o{n}\"\n" for n in range(1, ALL_ORIGINATORS + 1)]
    sections += [f"[logset \"s{n}\"]\nDebugLevel = 1\nFileName = \"s{n}.log\"\n" for n in range(ALL_LOG_SETS)]
    with open(f"{files}/many.cfg", "w") as file:
        file.write("\n".join(sections))
    with open(f"{files}/few.cfg", "w") as file:
        file.write('[logset "trail"]\nFileName = "trail.log"\n')


def commit_rank(trials, path, made):
    """Where a commit writes the file: product files, the registry, the host-wide file, and
    last the files it removes."""
    if made[path] is None:
        return 3
    if path == trials.paths[0]:
        return 1
    return 2 if path == trials.paths[1] else 0


def judge_trial(trials, report, name, status, made):
    """Each file the operation changes is as it was or as the operation makes it (else torn);
    the files are in an order the commit can leave (else inconsistent); an acknowledged run
    left every file as the operation makes it (else lost)."""
    now = trials.contents()
    states = {}
    for path, content in trials.base.items():
        if content == made[path]:
            if now[path] != content:
                report.fail(f"{name}: {path}, which the operation leaves as it is, changed")
            continue
        states[path] = "old" if now[path] == content else "new" if now[path] == made[path] else "torn"
        if states[path] == "torn":
            report.add("torn")
            report.fail(f"{name}: {path} holds neither what it held nor what the operation makes of it")
    order = sorted(states, key=lambda path: commit_rank(trials, path, made))
    seen_old = False
    for path in order:
        seen_old = seen_old or states[path] == "old"
        if seen_old and states[path] == "new":
            report.add("inconsistent")
            report.fail(f"{name}: {path} was written although a file the commit writes before it was not")
            break
    if status != 0:
        kept = set(states.values())
        report.add("left_old" if kept == {"old"} else "left_new" if kept == {"new"} else "left_between")
    if status == 0 and any(state != "new" for state in states.values()):
        report.add("lost")
        report.fail(f"{name}: the run was acknowledged but its change is not all there")


def run_all_operations(binary, report, kills, seed):
    """Kills runs of the operations on many records at random instants within a typical run,
    each from the same store, and judges what every killed or finished run left."""
    root = tempfile.mkdtemp(prefix="kylogcfg-crash-all-")
    store, files = os.path.join(root, "store"), os.path.join(root, "files")
    os.mkdir(files, 0o755)
    tool = Tool(binary, store)
    make_many_records(tool, files)
    trials = Trials(tool, store, files)
    trials.base = trials.contents()
    rng = random.Random(f"{seed}/all")
    for trial in range(kills):
        name, args = ALL_OPERATIONS[trial % len(ALL_OPERATIONS)]
        made = trials.made_by(name, args)
        trials.restore()
        status, output = tool.run_killed(args, rng.uniform(0, trials.durations[name]))
        report.add("all_kills")
        if status == 0:
            report.add("all_acked")
        elif status != -signal.SIGKILL:
            report.fail(f"{name}: `kylogcfg {' '.join(args)}` exited {status}: {message_of(output)}")
        judge_trial(trials, report, name, status, made)
    check_lock_free(tool, report)
    if report.violations:
        print(f"the store of the operations on many records is kept in {root}")
    else:
        shutil.rmtree(root)


# ---- applies of whole state documents, killed ----

APPLY_PRODUCTS = (10, 11, 12, 13)
APPLY_SWAPPED = (20, 21)
APPLY_TIME_LIMIT = 40.0


def apply_document(files, turn):
    """The turn's document: every product's originators and log set at values of the turn, and
    one of two swapped products, the other unregistered by the exclusive document."""
    def product(number):
        originators = [{"id": o, "settings": {"DebugLevel": str(turn % 7), "MaxLogFileSizeKB": str(1000 + turn)}}
                       for o in (7, 8, 112)]
        return {"id": number, "names": [f"a{number}"], "path": f"{files}/a{number}.cfg", "originators": originators,
                "logSets": [{"name": "main", "settings": {"FileName": f"/logs/{turn}.log"}}]}
    numbers = list(APPLY_PRODUCTS) + [APPLY_SWAPPED[turn % 2]]
    return {"format": "kylogcfg-state", "version": 1, "exclusive": True,
            "hostWide": {"JVMPath": f"/x/{turn}"}, "products": [product(n) for n in numbers]}


def apply_torn_files(tool, folders):
    """The files of the store and every product file that do not parse as their kind."""
    torn = []
    for folder in folders:
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if not name.endswith(".cfg") or name.startswith("."):
                continue
            if folder == folders[0] and name in ("products.cfg", "host.cfg"):
                continue  # the store's own files: --check reads them
            status, output = tool.run(["--check", "--config", path])
            if status != 0:
                torn.append(f"{path}: {message_of(output)}")
    return torn


def apply_check_store(tool, report, store, files, counts):
    """After a kill: no file torn, and the store consistent (every registered product has a
    readable file, the registry and the host-wide file parse): --check finds nothing."""
    torn = apply_torn_files(tool, [store, files])
    counts["torn"] += len(torn)
    for text in torn:
        report.fail(f"apply: torn file {text}")
    status, output = tool.run(["--check"])
    if status != 0:
        counts["inconsistent"] += 1
        report.fail(f"apply: the store is inconsistent after a killed apply: {message_of(output)}")


def apply_run(tool, report, files, turn, delay=None):
    path = os.path.join(files, "..", f"turn{turn}.json")
    with open(path, "w") as document:
        json.dump(apply_document(files, turn), document)
    args = ["--apply", path]
    return tool.run_killed(args, delay) if delay is not None else tool.run(args)


def apply_crash_run(binary, report, kills, seed):
    """Applies documents by turns, half of them killed at a random instant of a typical apply;
    after each kill the store is checked, and an apply that is not killed must then succeed
    and leave the store exporting that document's state."""
    root = tempfile.mkdtemp(prefix="kylogcfg-crash-apply-")
    store, files = os.path.join(root, "store"), os.path.join(root, "files")
    os.mkdir(files, 0o755)
    tool = Tool(binary, store)
    rng = random.Random(f"{seed}/apply")
    counts = dict(kills=0, torn=0, inconsistent=0, applied=0)
    durations = []
    deadline = time.monotonic() + APPLY_TIME_LIMIT
    turn = 0
    while counts["kills"] < kills and time.monotonic() < deadline and not report.violations:
        turn += 1
        if rng.random() < KILL_SHARE and durations:
            delay = rng.uniform(0, statistics.median(durations[-20:]))
            status, output = apply_run(tool, report, files, turn, delay)
            if status == -signal.SIGKILL:
                counts["kills"] += 1
                apply_check_store(tool, report, store, files, counts)
            elif status not in (0, 2):
                report.fail(f"apply: turn {turn} exited {status}: {message_of(output)}")
            continue
        start = time.monotonic()
        status, output = apply_run(tool, report, files, turn)
        durations.append(time.monotonic() - start)
        if status not in (0, 2):
            report.fail(f"apply: turn {turn} exited {status}: {message_of(output)}")
            continue
        counts["applied"] += 1
        apply_check_exported(tool, report, files, turn)
    print(f"applies: kills: {counts['kills']}, applies completed: {counts['applied']}, "
          f"torn files: {counts['torn']}, inconsistent stores: {counts['inconsistent']}")
    if report.violations:
        print(f"the apply store is kept in {root}")
    else:
        shutil.rmtree(root)


def apply_check_exported(tool, report, files, turn):
    """A completed apply leaves exactly its document's products and values."""
    status, output = tool.run(["--export"])
    if status != 0:
        report.fail(f"apply: the export after turn {turn} exited {status}: {message_of(output)}")
        return
    wanted = apply_document(files, turn)
    held = json.loads(output)
    got = {p["id"]: p for p in held["products"]}
    if sorted(got) != sorted(p["id"] for p in wanted["products"]) or held["hostWide"].get("JVMPath") != f"/x/{turn}":
        report.fail(f"apply: after turn {turn} the store holds products {sorted(got)} and {held['hostWide']}")
        return
    for product in wanted["products"]:
        for want, have in zip(product["originators"], got[product["id"]]["originators"]):
            if want != have:
                report.fail(f"apply: after turn {turn} product {product['id']} holds {have}, not {want}")


def parse_args():
    parser = argparse.ArgumentParser(description="Kills kylogcfg runs at random instants and checks the store.")
    parser.add_argument("kylogcfg", help="the kylogcfg binary to test")
    parser.add_argument("--kills", type=int, default=300, metavar="N", help="SIGKILLs to send (default 300)")
    parser.add_argument("--writers", type=int, default=6, metavar="W", help="concurrent writers (default 6)")
    parser.add_argument("--seed", type=int, default=random.randrange(1 << 31), metavar="S",
                        help="seed of the random choices (default: a random one, printed)")
    parser.add_argument("--apply-kills", type=int, default=100, metavar="N",
                        help="SIGKILLs to send to applies of state documents (default 100)")
    args = parser.parse_args()
    if args.kills < 0 or args.writers < 1 or args.apply_kills < 0:
        parser.error("--kills and --apply-kills must be 0 or more and --writers 1 or more")
    if not os.access(args.kylogcfg, os.X_OK) or os.path.isdir(args.kylogcfg):
        parser.error(f"{args.kylogcfg} is no program that can be run")
    return args


def main():
    args = parse_args()
    start = time.monotonic()
    report = Report()
    root = tempfile.mkdtemp(prefix="kylogcfg-crash-")
    store, files = os.path.join(root, "store"), os.path.join(root, "files")
    os.mkdir(files, 0o755)
    tool = Tool(os.path.abspath(args.kylogcfg), store)
    writers = [Writer(n) for n in range(args.writers)]
    make_store(tool, report, writers, files)
    if not report.violations:
        run_writers(tool, report, writers, args)
        check_listings(tool, report, writers)
        check_nothing_lost(tool, report, writers)
        check_lock_free(tool, report)
        check_temps_removed(tool, report, writers, store, files)
        run_all_operations(os.path.abspath(args.kylogcfg), report, args.kills, args.seed)
    if not report.violations:
        apply_crash_run(os.path.abspath(args.kylogcfg), report, args.apply_kills, args.seed)
    for violation in report.violations:
        print(f"VIOLATION: {violation}")
    print(f"{len(report.violations)} violations")
    print_summary(report, time.monotonic() - start, args.seed)
    if report.violations:
        print(f"the store is kept in {root}")
        return 1
    shutil.rmtree(root)
    return 0


if __name__ == "__main__":
    sys.exit(main())
