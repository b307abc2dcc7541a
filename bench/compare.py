#!/usr/bin/env python3
# Whole-process benchmark of kylogcfg against git config and against the floor (a program that
# only starts ICU and prints a line): writes the same data for both, runs them in paired,
# alternating runs, counts their system calls, and prints medians, ratios and whether each
# goal is met, for the shared build and, when it is built, the static one.
# SPDX-License-Identifier: MIT
"""Compare kylogcfg with `git config` doing the same work on a file of the same size.

Usage: compare.py [--binary PATH] [--static-binary PATH | --build-static] [--runs N] [--quick] [--strict]

Without --binary, a Release build of the project is made in <project root>/build-release.
The static build (-DKYLOG_STATIC=ON) is measured too when --static-binary names it, when
--build-static makes it in <project root>/build-release-static, or when that folder holds one.
Each build's floor program is bench/floor in the same build folder.
The figures are printed; the exit status is 0 whether or not the goals are met, unless
--strict is given (then 1 when a goal is missed). It is 2 when the benchmark cannot run.
"""

import argparse
import ctypes
import os
import resource
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, List, Optional

MIB = 1024 * 1024
GIB = 1024 * MIB

PRODUCT_ID = 5000                  # the product P; the last one of the 5000-product store
PRODUCT_NAME = "alpha"             # every row names P by this name
ORIGINATORS = 200
READ_ORIGINATOR = 150
REGISTRY_PRODUCTS = 5000
LOG_SETS = 1_000_000
MIDDLE_LOG_SET = f"s{LOG_SETS // 2:06d}"

WARMUP_PAIRS = 3
TRACED_RUNS = 5                    # runs under strace -f -c per command; the median is shown
LARGE_PAIRS = 5
LARGE_WARMUP_PAIRS = 1
RSS_ALLOWANCE = 16 * MIB           # the large rows' peak RSS goal: file size + this
MEMORY_CAP = 8 * GIB               # address space of each child, at most half the free memory
PR_SET_CHILD_SUBREAPER = 36

REGISTRY_COMMENT = (
    "# Products registered with the logging framework: one [product ID] section each,\n"
    "# with the names given at registration and the path of its configuration file.\n")
PRODUCT_COMMENT = (
    "# Logging configuration of product {id}: one [originator ID] section per originator and one\n"
    "# [logset \"NAME\"] section per log set.\n")

SILENT = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
          (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
          (os.POSIX_SPAWN_DUP2, 1, 2)]


class BenchError(Exception):
    """The benchmark cannot go on: a build, a data check or a run failed."""


def program(name):
    return os.path.realpath(shutil.which(name) or f"/usr/bin/{name}")


def require_programs(*paths):
    for path in paths:
        if not os.access(path, os.X_OK):
            raise BenchError(f"{path} is not installed")


def progress(text):
    print(text, file=sys.stderr, flush=True)


# ---- command line and binary ------------------------------------------------------------

def parse_args():
    parser = argparse.ArgumentParser(description="Compare kylogcfg with git config 2.39 as whole processes.")
    parser.add_argument("--binary", type=Path, help="the kylogcfg to measure (default: a Release build in build-release)")
    parser.add_argument("--static-binary", type=Path, help="a static kylogcfg (-DKYLOG_STATIC=ON) to measure as well")
    parser.add_argument("--build-static", action="store_true", help="make the static build in build-release-static")
    parser.add_argument("--runs", type=int, default=30, help="pairs of runs for rows 1-4 (default 30)")
    parser.add_argument("--quick", action="store_true", help="skip row 5 (the 100 MB file)")
    parser.add_argument("--strict", action="store_true", help="exit 1 when a goal is not met")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs needs at least 1")
    return args


ROOT = Path(__file__).resolve().parent.parent


def release_binary(folder, *options):
    build = ROOT / folder
    steps = [["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF", *options],
             ["cmake", "--build", str(build), "--target", "kylogcfg", "floor", "-j", str(os.cpu_count() or 1)]]
    for step in steps:
        progress(f"building: {shlex.join(step)}")
        result = subprocess.run(step, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, errors="replace")
        if result.returncode != 0:
            raise BenchError(f"the build failed ({shlex.join(step)}):\n{result.stdout[-4000:]}")
    return build / "bin" / "kylogcfg"


@dataclass
class Build:
    """One kind of build: its name, its kylogcfg and its floor program."""
    kind: str
    binary: str
    floor: str


def build_of(kind, binary):
    binary = binary.resolve()
    floor = binary.parent.parent / "bench" / "floor"
    for path in (binary, floor):
        if not os.access(path, os.X_OK):
            raise BenchError(f"{path} is not an executable program")
    return Build(kind, str(binary), str(floor))


def builds(args):
    """The shared build, then the static one when there is one."""
    found = [build_of("shared", args.binary or release_binary("build-release"))]
    static = args.static_binary
    if static is None and args.build_static:
        static = release_binary("build-release-static", "-DKYLOG_STATIC=ON")
    elif static is None and os.access(ROOT / "build-release-static" / "bin" / "kylogcfg", os.X_OK):
        static = ROOT / "build-release-static" / "bin" / "kylogcfg"
    if static is not None:
        found.append(build_of("static", static))
    return found


# ---- the data -----------------------------------------------------------------------------
# A record is (kind, name, settings); a setting is (key, value, is_text).

def originator_records():
    for oid in range(1, ORIGINATORS + 1):
        yield ("originator", str(oid), [
            ("DebugLevel", str(oid % 7), False),
            ("LogDirectory", f"/var/log/{PRODUCT_NAME}/{oid}", True),
            ("LogToStdout", "true" if oid % 2 else "false", False),
            ("MaxLogFileSizeKB", "2048", False),
            ("SyslogIdent", f"{PRODUCT_NAME}{oid}", True)])


def log_set_records():
    for number in range(LOG_SETS):
        name = f"s{number:06d}"
        yield ("logset", name, [
            ("FileName", f"{name}.log", True),
            ("DebugLevel", "3", False),
            ("LogDirectory", "/var/log", True),
            ("MaxLogFileSizeKB", "64", False)])


def kylogcfg_section(record):
    kind, name, settings = record
    header = f"[originator {name}]" if kind == "originator" else f'[{kind} "{name}"]'
    lines = [f'{key} = "{value}"' if is_text else f"{key} = {value}" for key, value, is_text in settings]
    return "\n".join([header, *lines]) + "\n\n"


def git_section(record):
    kind, name, settings = record
    lines = [f"\t{key} = {value}" for key, value, _ in settings]
    return "\n".join([f'[{kind} "{name}"]', *lines]) + "\n\n"


def write_config(path, records, section):
    with open(path, "x", encoding="utf-8") as out:
        out.write(PRODUCT_COMMENT.format(id=PRODUCT_ID))
        out.writelines(map(section, records))
    return str(path)


def write_registry(store, products):
    """products: (id, names, path) in registration order."""
    os.mkdir(store, 0o755)
    with open(store / "products.cfg", "x", encoding="utf-8") as out:
        out.write(REGISTRY_COMMENT)
        out.writelines(f'[product {pid}]\nNames = "{names}"\nPath = "{path}"\n\n' for pid, names, path in products)
    return str(store)


@dataclass
class Product:
    """P in a store of its own, with a git file that holds the same records."""
    store: str
    config: str
    gitconfig: str


def write_product(folder, records):
    """records() yields P's records, once for each of the two files."""
    os.mkdir(folder, 0o755)
    config = write_config(folder / "alpha.cfg", records(), kylogcfg_section)
    gitconfig = write_config(folder / "alpha.gitconfig", records(), git_section)
    store = write_registry(folder / "store", [(PRODUCT_ID, PRODUCT_NAME, config)])
    return Product(store, config, gitconfig)


def write_crowded_store(folder, config):
    """A store of REGISTRY_PRODUCTS products, each with a small file of its own but P, which is
    registered last and shares `config`."""
    os.mkdir(folder, 0o755)
    os.mkdir(folder / "products", 0o755)
    products = []
    for pid in range(1, REGISTRY_PRODUCTS):
        path = folder / "products" / f"product{pid:04d}.cfg"
        with open(path, "x", encoding="utf-8") as out:
            out.write(PRODUCT_COMMENT.format(id=pid) + kylogcfg_section(("originator", "1", [("DebugLevel", "1", False)])))
        products.append((pid, f"product{pid:04d},p{pid:04d}", path))
    products.append((PRODUCT_ID, PRODUCT_NAME, config))
    return write_registry(folder / "store", products)


def print_sizes(work, files):
    print("Data files:")
    for path, what in files:
        print(f"  {os.path.relpath(path, work):<28} {os.path.getsize(path):>13,} bytes  {what}")


# ---- running the two programs -------------------------------------------------------------

@dataclass
class Command:
    """A program with its environment; argv(k) is the argument vector of its k-th run."""
    env: dict
    argv: Callable[[int], List[str]]


def fixed(env, argv):
    return Command(env, lambda _: argv)


def level(run):
    """The DebugLevel an edit's run writes: 4 and 5 by turns, so that every run changes the file."""
    return 4 + run % 2


def kylogcfg_env(store):
    return dict(os.environ, BRELLOG_CONFIG_DIR=store, BRELLOG_LOCK_TIMEOUT="10")


def git_env():
    return dict(os.environ, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL=os.devnull)


@dataclass
class Sample:
    wall: float   # seconds
    cpu: float    # seconds, user + system
    rss: int      # bytes, peak
    calls: int = 0  # system calls, from runs under strace


def sample(argv, status, usage, wall):
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        cause = f"was killed by signal {-code}" if code < 0 else f"exited with status {code}"
        raise BenchError(f"`{shlex.join(argv)}` {cause} (each child may use {memory_cap_text()} of address space)")
    return Sample(wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024)


def run_direct(argv, env):
    """One run started by posix_spawn (vfork and exec): exact wall and CPU time. Its peak RSS
    counts this Python process's RSS too, so it is reported from lean runs only."""
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=SILENT)
    _, status, usage = os.wait4(pid, 0)
    return sample(argv, status, usage, time.perf_counter() - start)


def run_lean(argv, env):
    """One run forked by `setsid --fork` instead of by this process, so that its peak RSS is its
    own (the kernel counts in a process's peak the image that its exec replaced). This process
    is a child subreaper and reaps the run; the wall time includes setsid's start (about 1 ms)."""
    start = time.perf_counter()
    launcher = os.posix_spawn(SETSID, [SETSID, "--fork", *argv], env, file_actions=SILENT)
    result, launcher_done = None, False
    while result is None or not launcher_done:
        pid, status, usage = os.wait4(-1, 0)
        if pid == launcher:
            launcher_done = True
            if status != 0:
                raise BenchError(f"{SETSID} could not start `{shlex.join(argv)}`")
        else:
            result = sample(argv, status, usage, time.perf_counter() - start)
    return result


def prepare_runs(*programs):
    """What every benchmark needs before its first run: the programs it runs, the orphans of
    setsid --fork reaped here, and the children's memory capped."""
    require_programs(*programs)
    become_subreaper()
    cap_child_memory()


def become_subreaper():
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise BenchError(f"cannot become a child subreaper: {os.strerror(ctypes.get_errno())}")


def available_memory():
    with open("/proc/meminfo", encoding="ascii") as meminfo:
        for line in meminfo:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) * 1024
    raise BenchError("/proc/meminfo shows no MemAvailable")


def cap_child_memory():
    """Limits the address space of every child (and of this process), so that no run can
    exhaust the machine's memory: such a run fails and the benchmark stops."""
    _, hard = resource.getrlimit(resource.RLIMIT_AS)
    cap = min(MEMORY_CAP, available_memory() // 2)
    if hard != resource.RLIM_INFINITY:
        cap = min(cap, hard)
    resource.setrlimit(resource.RLIMIT_AS, (cap, hard))


def memory_cap_text():
    cap = resource.getrlimit(resource.RLIMIT_AS)[0]
    return "unlimited" if cap == resource.RLIM_INFINITY else f"{cap / GIB:.1f} GiB"


def check_output(command, run, expected, what):
    """Runs `command` once, untimed; it must exit 0 and print the line `expected`."""
    argv = command.argv(run)
    result = subprocess.run(argv, env=command.env, stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, errors="replace")
    if result.returncode != 0 or expected not in result.stdout.splitlines():
        shown = (result.stdout + result.stderr).strip()[:2000]
        raise BenchError(f"{what}: `{shlex.join(argv)}` exited with status {result.returncode} and did not print "
                         f"the line {expected!r}; it printed:\n{shown}")


def count_calls(command, run, work):
    """The system calls of one run of `command`, counted by strace -f -c."""
    summary = os.path.join(work, "strace.out")
    argv = [STRACE, "-f", "-c", "-o", summary, "--", *command.argv(run)]
    result = subprocess.run(argv, env=command.env, stdin=subprocess.DEVNULL, capture_output=True)
    if result.returncode != 0:
        raise BenchError(f"`{shlex.join(argv)}` exited with status {result.returncode}")
    with open(summary, encoding="utf-8") as lines:
        totals = [line.split() for line in lines if line.rstrip().endswith(" total")]
    if not totals:
        raise BenchError(f"strace wrote no total for `{shlex.join(argv)}`")
    return Sample(0.0, 0.0, 0, int(totals[-1][3]))


def run_path_of(binary):
    """The folders of the program's run path (RUNPATH or RPATH), as readelf shows them."""
    shown = subprocess.run([READELF, "-d", binary], capture_output=True, text=True, check=True).stdout
    folders = []
    for line in shown.splitlines():
        if "(RUNPATH)" in line or "(RPATH)" in line:
            folders += line[line.index("[") + 1:line.rindex("]")].split(":")
    return [folder for folder in folders if folder]


def run_path_misses(command, work):
    """How many system calls of one run are the dynamic loader looking in the folders of the
    program's run path for a library that is not there: a build tree's cost, since an
    installed program has no run path and finds its libraries through ld.so.cache."""
    folders = run_path_of(command.argv(0)[0])
    if not folders:
        return 0
    trace = os.path.join(work, "strace.full")
    argv = [STRACE, "-f", "-o", trace, "--", *command.argv(0)]
    if subprocess.run(argv, env=command.env, stdin=subprocess.DEVNULL, capture_output=True).returncode != 0:
        raise BenchError(f"`{shlex.join(argv)}` failed")
    with open(trace, encoding="utf-8", errors="replace") as lines:
        return sum(1 for line in lines if "ENOENT" in line and any(f'"{folder}/' in line for folder in folders))


def traced_pairs(ours, reference, work, first=0):
    """System calls of TRACED_RUNS runs of each, by turns; runs are numbered from `first`."""
    samples = ([], [])
    for index in range(first, first + TRACED_RUNS):
        samples[0].append(count_calls(ours, index, work))
        samples[1].append(count_calls(reference, index, work))
    return samples


def measure_pairs(ours, reference, pairs, warmups, run, report=None):
    """Runs ours and the reference by turns, warm-up pairs first; returns the samples of each."""
    samples = ([], [])
    for index in range(warmups + pairs):
        pair = (run(ours.argv(index), ours.env), run(reference.argv(index), reference.env))
        if index >= warmups:
            samples[0].append(pair[0])
            samples[1].append(pair[1])
        if report:
            report(index, warmups, warmups + pairs, pair)
    return samples


# ---- figures -------------------------------------------------------------------------------

METRIC_NAMES = {"wall": "wall", "cpu": "CPU", "rss": "peak RSS", "calls": "system calls"}


def values(samples, metric):
    return [getattr(s, metric) for s in samples]


def ratio_of_medians(ours, reference):
    return statistics.median(ours) / statistics.median(reference)


def median_pair_ratio(ours, reference):
    return statistics.median(a / b for a, b in zip(ours, reference))


def show(metric, value):
    if metric == "calls":
        return f"{value:,.0f} calls"
    if metric == "rss":
        return f"{value / MIB:.1f} MiB"
    return f"{value * 1000:.2f} ms" if value < 1 else f"{value:.3f} s"


@dataclass
class Goal:
    text: str
    met: Callable[[float, float], bool]   # (our median, the reference's median)


def ratio_goal(bound):
    return Goal(f"<= {bound:.2f}x", lambda ours, reference: ours / reference <= bound)


def limit_goal(limit, what):
    return Goal(f"<= {limit / MIB:.1f} MiB ({what})", lambda median, _: median <= limit)


def margin_goal(metric, margin):
    """At most the reference's median and `margin` more."""
    shown = f"{margin / MIB:.0f} MiB" if metric == "rss" else f"{margin}"
    text = f"<= reference + {shown}" if margin else "<= reference"
    return Goal(text, lambda ours, reference: ours <= reference + margin)


@dataclass
class Line:
    """One line of the final table: a metric of ours against the reference's."""
    label: str
    metric: str
    ours: List[Sample]
    reference: List[Sample]
    reference_name: str
    goal: Optional[Goal]

    def figures(self):
        return values(self.ours, self.metric), values(self.reference, self.metric)

    def medians(self):
        return tuple(map(statistics.median, self.figures()))

    def ratio(self):
        return ratio_of_medians(*self.figures())

    def pair_ratio(self):
        return median_pair_ratio(*self.figures())

    def met(self):
        return None if self.goal is None else self.goal.met(*self.medians())


def display(command, work):
    """The command's first run as a shell line, with its store, and paths relative to `work`."""
    store = command.env.get("BRELLOG_CONFIG_DIR")
    words = ([f"BRELLOG_CONFIG_DIR={store}"] if store else []) + command.argv(0)
    return shlex.join(words).replace(work + os.sep, "")


def print_row(title, names, commands, samples, metrics, warmups, work):
    print(f"\n{title}")
    for name, command in zip(names, commands):
        print(f"  {name}: {display(command, work)}")
    print(f"  {len(samples[0])} pairs after {warmups} warm-up pair{'s' if warmups != 1 else ''}; medians:")
    print("  " + " " * 22 + "".join(f"{METRIC_NAMES[m]:>14}" for m in metrics))
    for name, side in zip(names, samples):
        print(f"  {name:<22}" + "".join(f"{show(m, statistics.median(values(side, m))):>14}" for m in metrics))
    for name, ratio in (("ratio of medians", ratio_of_medians), ("median of pair ratios", median_pair_ratio)):
        print(f"  {name:<22}" + "".join(f"{ratio(*(values(side, m) for side in samples)):>13.2f}x" for m in metrics))


def print_table(lines):
    print("\nSummary (medians; ratio = kylogcfg / reference):")
    print(f"  {'row':<30}{'kylogcfg':>14}{'reference':>30}{'ratio':>8}{'by pair':>8}  {'goal':<30}result")
    for line in lines:
        ours, reference = line.medians()
        met = line.met()
        result = "-" if met is None else ("met" if met else "NOT MET")
        goal = line.goal.text if line.goal else "(not compared)"
        print(f"  {line.label:<30}{show(line.metric, ours):>14}{show(line.metric, reference) + ' ' + line.reference_name:>30}"
              f" {line.ratio():>6.2f}x {line.pair_ratio():>6.2f}x  {goal:<30}{result}")


# ---- the rows ------------------------------------------------------------------------------

def read_commands(binary, product):
    return (fixed(kylogcfg_env(product.store), [binary, "-l", "-p", PRODUCT_NAME, "-o", str(READ_ORIGINATOR)]),
            fixed(git_env(), [GIT, "config", "--file", product.gitconfig, "--get-regexp", rf"^originator\.{READ_ORIGINATOR}\."]))


def check_reads(commands):
    ours, git = commands
    check_output(ours, 0, f"SyslogIdent = {PRODUCT_NAME}{READ_ORIGINATOR}", "kylogcfg's read")
    check_output(git, 0, f"originator.{READ_ORIGINATOR}.syslogident {PRODUCT_NAME}{READ_ORIGINATOR}", "git's read")


def floor_command(build):
    return fixed(dict(os.environ), [build.floor])


def read_row(build, product, runs, work):
    progress(f"{build.kind}: read")
    commands = read_commands(build.binary, product)
    check_reads(commands)
    floor = floor_command(build)
    check_output(floor, 0, "floor", "the floor program")
    samples = measure_pairs(*commands, runs, WARMUP_PAIRS, run_direct)
    print_row(f"{build.kind} 1. read one originator ({ORIGINATORS} originators x 5 settings)",
              ("kylogcfg", "git"), commands, samples, ("wall", "cpu"), WARMUP_PAIRS, work)
    floors = measure_pairs(commands[0], floor, runs, WARMUP_PAIRS, run_direct)
    print_row(f"{build.kind} 1f. the read of row 1 against the floor (ICU started, one line printed)",
              ("kylogcfg", "floor"), (commands[0], floor), floors, ("wall", "cpu"), WARMUP_PAIRS, work)
    calls = traced_pairs(*commands, work)
    floor_calls = traced_pairs(commands[0], floor, work)
    print_row(f"{build.kind} 1s. system calls of the read (strace -f -c)", ("kylogcfg", "git"), commands,
              calls, ("calls",), 0, work)
    print(f"  floor: {show('calls', statistics.median(values(floor_calls[1], 'calls')))}")
    misses = run_path_misses(commands[0], work)
    if misses:
        print(f"  of kylogcfg's calls, {misses} are the loader's misses along the build tree's run path"
              " (an installed kylogcfg has none)")
    if build.kind == "shared":
        return [Line("shared read wall", "wall", *floors, "floor", ratio_goal(1.15)),
                Line("shared read wall", "wall", *samples, "git", None),
                Line("shared read calls", "calls", *floor_calls, "floor", margin_goal("calls", 60)),
                Line("shared read calls", "calls", *calls, "git", None)]
    return [Line("static read wall", "wall", *samples, "git", ratio_goal(0.8)),
            Line("static read wall", "wall", *floors, "floor", None),
            Line("static read calls", "calls", *calls, "git", margin_goal("calls", 0)),
            Line("static read calls", "calls", *floor_calls, "floor", None)]


def edit_commands(binary, product):
    key = f"originator.{READ_ORIGINATOR}.DebugLevel"
    return (Command(kylogcfg_env(product.store), lambda k: [binary, "-a", "-p", PRODUCT_NAME, "-o", str(READ_ORIGINATOR),
                                                             "-s", f"DebugLevel={level(k)}"]),
            Command(git_env(), lambda k: [GIT, "config", "--file", product.gitconfig, key, str(level(k))]))


def check_edits(ours_read, git_read, runs):
    """After `runs` runs of each edit, both files must hold the last level written."""
    last = level(runs - 1)
    check_output(ours_read, 0, f"DebugLevel = {last}", "kylogcfg's edits")
    check_output(git_read, 0, str(last), "git's edits")


def edit_row(build, product, runs, work):
    progress(f"{build.kind}: edit")
    binary = build.binary
    commands = edit_commands(binary, product)
    samples = measure_pairs(*commands, runs, WARMUP_PAIRS, run_direct)
    calls = traced_pairs(*commands, work, runs + WARMUP_PAIRS)
    check_edits(read_commands(binary, product)[0],
                fixed(git_env(), [GIT, "config", "--file", product.gitconfig, f"originator.{READ_ORIGINATOR}.DebugLevel"]),
                runs + WARMUP_PAIRS + TRACED_RUNS)
    print_row(f"{build.kind} 2. edit one setting of one originator (DebugLevel 4 and 5 by turns)",
              ("kylogcfg", "git"), commands, samples, ("wall", "cpu"), WARMUP_PAIRS, work)
    print_row(f"{build.kind} 2s. system calls of the edit (strace -f -c)", ("kylogcfg", "git"), commands,
              calls, ("calls",), 0, work)
    bound = 1.5 if build.kind == "shared" else 1.0
    return [Line(f"{build.kind} edit CPU", "cpu", *samples, "git", ratio_goal(bound)),
            Line(f"{build.kind} edit wall", "wall", *samples, "git", None),
            Line(f"{build.kind} edit calls", "calls", *calls, "git", None)]


def registration_commands(binary, store, work):
    """A new product by each run: kylogcfg registers it, git adds its section to a file."""
    registry = os.path.join(work, "registrations.gitconfig")
    def ours(k):
        return [binary, "-a", "-p", str(100000 + k), "-n", f"reg{k}", "-c", os.path.join(work, f"reg{k}.cfg")]
    def git(k):
        return [GIT, "config", "--file", registry, f"product.{100000 + k}.path", os.path.join(work, f"reg{k}.cfg")]
    return Command(kylogcfg_env(store), ours), Command(git_env(), git)


def registration_row(build, work):
    progress(f"{build.kind}: registration")
    product = write_product(Path(work) / f"register-{build.kind}", originator_records)
    commands = registration_commands(build.binary, product.store, work)
    calls = traced_pairs(*commands, work)
    print_row(f"{build.kind} 6s. system calls of a registration (strace -f -c; a new product each run)",
              ("kylogcfg", "git"), commands, calls, ("calls",), 0, work)
    return [Line(f"{build.kind} register calls", "calls", *calls, "git", None)]


def rss_row(build, product, runs, work):
    progress(f"{build.kind}: peak RSS of the read")
    commands = read_commands(build.binary, product)
    samples = measure_pairs(*commands, runs, WARMUP_PAIRS, run_lean)
    floors = measure_pairs(commands[0], floor_command(build), runs, WARMUP_PAIRS, run_lean)
    print_row(f"{build.kind} 3. peak RSS of the read of row 1 (runs forked by setsid)",
              ("kylogcfg", "git"), commands, samples, ("rss",), WARMUP_PAIRS, work)
    print_row(f"{build.kind} 3f. peak RSS of the read of row 1 against the floor",
              ("kylogcfg", "floor"), (commands[0], floor_command(build)), floors, ("rss",), WARMUP_PAIRS, work)
    if build.kind == "shared":
        return [Line("shared read peak RSS", "rss", *floors, "floor", margin_goal("rss", MIB)),
                Line("shared read peak RSS", "rss", *samples, "git", None)]
    return [Line("static read peak RSS", "rss", *samples, "git", ratio_goal(1.0)),
            Line("static read peak RSS", "rss", *floors, "floor", None)]


def registry_row(build, crowded_store, product, runs, work):
    progress(f"{build.kind}: read in a store of {REGISTRY_PRODUCTS} products")
    alone = read_commands(build.binary, product)[0]
    crowded = fixed(kylogcfg_env(crowded_store), alone.argv(0))
    check_output(crowded, 0, f"SyslogIdent = {PRODUCT_NAME}{READ_ORIGINATOR}", "kylogcfg's read in the large store")
    samples = measure_pairs(crowded, alone, runs, WARMUP_PAIRS, run_direct)
    print_row(f"{build.kind} 4. the read of row 1 in a store of {REGISTRY_PRODUCTS} products (P named, registered last)",
              (f"{REGISTRY_PRODUCTS} products", "1 product"), (crowded, alone), samples, ("wall", "cpu"), WARMUP_PAIRS, work)
    return [Line(f"{build.kind} registry wall", "wall", *samples, "1 product", ratio_goal(1.5))]


def report_large_pair(label):
    def report(index, warmups, total, pair):
        kind = "warm-up" if index < warmups else "timed"
        ours, git = pair
        progress(f"  {label} pair {index + 1}/{total} ({kind}): kylogcfg {show('wall', ours.wall)}, "
                 f"{show('rss', ours.rss)}; git {show('wall', git.wall)}, {show('rss', git.rss)}")
    return report


def large_list(binary, product, work, rss_goal):
    ours = fixed(kylogcfg_env(product.store), [binary, "-l", "-p", PRODUCT_NAME])
    git = fixed(git_env(), [GIT, "config", "--file", product.gitconfig, f"logset.{MIDDLE_LOG_SET}.FileName"])
    check_output(ours, 0, "s000000", "kylogcfg's listing of the large file")
    check_output(git, 0, f"{MIDDLE_LOG_SET}.log", "git's read of the large file")
    samples = measure_pairs(ours, git, LARGE_PAIRS, LARGE_WARMUP_PAIRS, run_lean, report_large_pair("5a"))
    print_row(f"5a. list a product of {LOG_SETS:,} log sets (git: read one key)",
              ("kylogcfg", "git"), (ours, git), samples, ("wall", "cpu", "rss"), LARGE_WARMUP_PAIRS, work)
    return [Line("5a list wall", "wall", *samples, "git", ratio_goal(1.0)),
            Line("5a list peak RSS", "rss", *samples, "git", rss_goal)]


def large_edit(binary, product, work, rss_goal):
    ours = Command(kylogcfg_env(product.store), lambda k: [binary, "-a", "-p", PRODUCT_NAME, "-g", MIDDLE_LOG_SET,
                                                            "-s", f"DebugLevel={level(k)}"])
    key = f"logset.{MIDDLE_LOG_SET}.DebugLevel"
    git = Command(git_env(), lambda k: [GIT, "config", "--file", product.gitconfig, key, str(level(k))])
    samples = measure_pairs(ours, git, LARGE_PAIRS, LARGE_WARMUP_PAIRS, run_lean, report_large_pair("5b"))
    check_edits(fixed(ours.env, [binary, "-l", "-p", PRODUCT_NAME, "-g", MIDDLE_LOG_SET]),
                fixed(git.env, [GIT, "config", "--file", product.gitconfig, key]), LARGE_PAIRS + LARGE_WARMUP_PAIRS)
    print_row(f"5b. edit the log set in the middle of {LOG_SETS:,} (DebugLevel 4 and 5 by turns)",
              ("kylogcfg", "git"), (ours, git), samples, ("wall", "cpu", "rss"), LARGE_WARMUP_PAIRS, work)
    return [Line("5b edit wall", "wall", *samples, "git", ratio_goal(1.0)),
            Line("5b edit peak RSS", "rss", *samples, "git", rss_goal)]


def large_rows(binary, work):
    if shutil.disk_usage(work).free < 2 * GIB:
        raise BenchError(f"{work} has less than 2 GiB free for the large files")
    progress(f"row 5: writing two files of {LOG_SETS:,} log sets")
    product = write_product(Path(work) / "large", log_set_records)
    os.sync()
    print_sizes(work, [(product.config, f"{LOG_SETS:,} log sets"), (product.gitconfig, "the same, git's format")])
    rss_goal = limit_goal(os.path.getsize(product.config) + RSS_ALLOWANCE, "file + 16 MiB")
    return large_list(binary, product, work, rss_goal) + large_edit(binary, product, work, rss_goal)


def small_rows(build, work, runs):
    root = Path(work) / build.kind
    os.mkdir(root, 0o755)
    reads = write_product(root / "read", originator_records)
    edits = write_product(root / "edit", originator_records)
    crowded_store = write_crowded_store(root / "crowded", reads.config)
    os.sync()
    print(f"\n== {build.kind} build: {build.binary} (floor {build.floor})")
    print_sizes(work, [(reads.config, f"{ORIGINATORS} originators x 5 settings (rows 1, 3, 4; a copy for row 2)"),
                       (reads.gitconfig, "the same, git's format"),
                       (Path(crowded_store) / "products.cfg", f"{REGISTRY_PRODUCTS} products (row 4)")])
    return (read_row(build, reads, runs, work) + edit_row(build, edits, runs, work)
            + registration_row(build, str(root)) + rss_row(build, reads, runs, work)
            + registry_row(build, crowded_store, reads, runs, work))


def benchmark(found, work, args):
    prepare_runs(GIT, SETSID, STRACE, READELF)
    git_version = subprocess.run([GIT, "--version"], capture_output=True, text=True).stdout.strip()
    print(f"builds: {', '.join(f'{build.kind} {build.binary}' for build in found)}\ngit: {GIT} ({git_version})")
    print(f"every child may use {memory_cap_text()} of address space; data in {work}")
    lines = []
    for build in found:
        lines += small_rows(build, work, args.runs)
    if not args.quick:
        lines += large_rows(found[0].binary, work)
    return lines


def main():
    args = parse_args()
    sys.stdout.reconfigure(line_buffering=True)
    started = time.perf_counter()
    os.umask(0o022)
    try:
        found = builds(args)
        work = tempfile.mkdtemp(prefix="kylogcfg-bench-")
        try:
            os.chdir(work)
            lines = benchmark(found, work, args)
        finally:
            os.chdir("/")
            shutil.rmtree(work)
    except BenchError as error:
        print(f"compare.py: {error}", file=sys.stderr)
        return 2
    print_table(lines)
    print(f"\nTotal time: {time.perf_counter() - started:.0f} s")
    missed = [line for line in lines if line.met() is False]
    return 1 if args.strict and missed else 0


GIT = program("git")
SETSID = program("setsid")
STRACE = program("strace")
READELF = program("readelf")

if __name__ == "__main__":
    sys.exit(main())
