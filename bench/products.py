#!/usr/bin/env python3
# The many-products table: kylogcfg's runs on stores of N registered products, each with a file
# of one originator, for N from 10^2 to 10^5 (registering one more, the two listings, the
# check, and edits of the last product by id, by name, of ALL its originators, of its default
# one and of one found by its name), with git config's nearest operation where there is one:
# each row's median wall time, its ratio to the smallest store's, the growth exponent fitted
# on log-log (over all sizes, and over the two largest), and the peak RSS.
# SPDX-License-Identifier: MIT
"""How kylogcfg's runs grow with the number of registered products.

Usage: products.py [--binary PATH] [--sizes N,N,...] [--runs R]

Without --binary, a Release build is made in <project root>/build-release (as compare.py
makes it). The product edited is the last one registered, P = N, named productN. Every run is
a whole process, timed from its start to its end (setsid's start, about 1 ms, included); the
registration is undone after each run, untimed. Exit status 2 when the benchmark cannot run.
"""

import argparse
import itertools
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Iterator, List, Optional

sys.path.insert(0, str(Path(__file__).resolve().parent))
import compare  # noqa: E402  (the runners, the build and the memory cap are compare.py's)

MIB = 1024 * 1024
ORIGINATOR = 7
WARMUPS = 1


def parse_args():
    parser = argparse.ArgumentParser(description="kylogcfg's growth with the number of registered products.")
    parser.add_argument("--binary", type=Path, help="the kylogcfg to measure (default: a Release build in build-release)")
    parser.add_argument("--sizes", default="100,1000,10000,100000",
                        help="the numbers of products, comma-separated (default 100,1000,10000,100000)")
    parser.add_argument("--runs", type=int, default=7, help="timed runs of each operation (default 7)")
    args = parser.parse_args()
    args.sizes = [int(size.replace("_", "")) for size in args.sizes.split(",")]
    if len(args.sizes) < 2 or min(args.sizes) < 2 or args.runs < 1:
        parser.error("--sizes needs at least two sizes of 2 or more, --runs at least 1")
    return args


# ---- the data -------------------------------------------------------------------------------

@dataclass
class Store:
    """A store of `count` products in `folder`, and git's files of the same registry and of
    the last product's file."""
    count: int
    folder: Path
    store: str
    registry_git: str
    product_git: str
    levels: Iterator[int] = field(default_factory=itertools.count)

    @property
    def last(self):
        return self.count

    def file_of(self, product):
        return str(self.folder / "products" / f"p{product}.cfg")


def originator_text(product):
    return f"[originator {ORIGINATOR}]\nDebugLevel = 3\nOIDNames = \"o{product}\"\n"


def write_store(folder, count):
    os.mkdir(folder, 0o755)
    os.mkdir(folder / "products", 0o755)
    store = Store(count, folder, str(folder / "store"), str(folder / "registry.gitconfig"),
                  str(folder / "product.gitconfig"))
    registered = []
    for product in range(1, count + 1):
        with open(store.file_of(product), "x", encoding="ascii") as out:
            out.write(compare.PRODUCT_COMMENT.format(id=product) + "\n" + originator_text(product))
        registered.append((product, f"product{product}", store.file_of(product)))
    compare.write_registry(Path(store.store), registered)
    with open(store.registry_git, "x", encoding="ascii") as out:
        out.writelines(f'[product "{product}"]\n\tnames = {names}\n\tpath = {path}\n\n' for product, names, path in registered)
    with open(store.product_git, "x", encoding="ascii") as out:
        out.write(f'[originator "{ORIGINATOR}"]\n\tDebugLevel = 3\n\tOIDNames = o{count}\n')
    return store


# ---- the rows -------------------------------------------------------------------------------

@dataclass
class Run:
    """One timed command; undo, when given, runs untimed after each run of it."""
    argv: Callable[[int], List[str]]
    env: dict
    undo: Optional[Callable[[], None]] = None


@dataclass
class Row:
    title: str
    make: Callable[[str, Store], Optional[Run]]   # (binary, store): the run, or None where there is none


def kylogcfg(binary, store, words, undo=None):
    return Run(lambda run: [binary, *words(run)], compare.kylogcfg_env(store.store), undo)


def git(store, words, undo=None):
    return Run(lambda run: [compare.GIT, "config", *words(run)], compare.git_env(), undo)


def quietly(argv, env):
    if subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, capture_output=True).returncode != 0:
        raise compare.BenchError(f"`{' '.join(argv)}` failed")


def registration(binary, store):
    extra, path = store.count + 1, str(store.folder / "extra.cfg")

    def undo():
        quietly([binary, "--remove", "--prodid", str(extra)], compare.kylogcfg_env(store.store))
        os.unlink(path)
    return kylogcfg(binary, store, lambda _: ["--add", "--prodid", str(extra), "--names", "extra", "--config", path], undo)


def git_registration(_, store):
    extra = store.count + 1
    return git(store, lambda _: ["--file", store.registry_git, "--add", f"product.{extra}.names", "extra"],
               lambda: quietly([compare.GIT, "config", "--file", store.registry_git, "--remove-section",
                                f"product.{extra}"], compare.git_env()))


def edit(product, originator):
    """An edit of the last product's originator, named as given. The edits of a store take the
    levels 0 to 6 by turns, so that each one changes what the one before it set and every run
    writes the file (an edit that changes nothing writes nothing)."""
    def make(binary, store):
        named = product(store)
        return kylogcfg(binary, store, lambda _: ["--add", "--prodid", named, "--orgid", originator(store),
                                                  "--setting", f"DebugLevel={next(store.levels) % 7}"])
    return make


ROWS = [
    Row("register one more", registration),
    Row("  git config --add (a file of N sections)", git_registration),
    Row("--list", lambda binary, store: kylogcfg(binary, store, lambda _: ["--list"])),
    Row("  git config --list (N sections)", lambda _, store: git(store, lambda _: ["--file", store.registry_git, "--list"])),
    Row("--list --json", lambda binary, store: kylogcfg(binary, store, lambda _: ["--list", "--json"])),
    Row("--check", lambda binary, store: kylogcfg(binary, store, lambda _: ["--check"])),
    Row("edit of P by id (-p N -o 7)", edit(lambda s: str(s.last), lambda _: str(ORIGINATOR))),
    Row("edit of P by name (-p productN)", edit(lambda s: f"product{s.last}", lambda _: str(ORIGINATOR))),
    Row("  git config, one key of P's file", lambda _, store: git(
        store, lambda _: ["--file", store.product_git, f"originator.{ORIGINATOR}.DebugLevel", str(next(store.levels) % 7)])),
    Row("edit of P with -o ALL", edit(lambda s: str(s.last), lambda _: "ALL")),
    Row("edit of P with -o Default", edit(lambda s: str(s.last), lambda _: "Default")),
    Row("edit of P's originator by its name (-o oN)", edit(lambda s: str(s.last), lambda s: f"o{s.last}")),
]


# ---- measuring ------------------------------------------------------------------------------

@dataclass
class Cell:
    wall: float   # the median, seconds
    rss: int      # the largest peak RSS, bytes


def measure(runs_of_row, runs):
    """Each row's runs by turns, warm-up runs first; the cell of each row (None where it has none)."""
    samples = [[] for _ in runs_of_row]
    for index in range(WARMUPS + runs):
        for row, run in enumerate(runs_of_row):
            if run is None:
                continue
            sample = compare.run_lean(run.argv(index), run.env)
            if run.undo:
                run.undo()
            if index >= WARMUPS:
                samples[row].append(sample)
    return [Cell(statistics.median(s.wall for s in found), max(s.rss for s in found)) if found else None
            for found in samples]


def exponent(sizes, walls):
    """The slope of log(wall) on log(N) by least squares."""
    xs, ys = [math.log(size) for size in sizes], [math.log(wall) for wall in walls]
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)


def shown_time(seconds):
    return f"{seconds * 1000:.1f} ms" if seconds < 1 else f"{seconds:.2f} s"


def shown_size(size):
    power = round(math.log10(size))
    return f"10^{power}" if 10 ** power == size else f"{size:,}"


def print_tables(sizes, cells, runs):
    head = "| row | " + " | ".join(shown_size(size) for size in sizes)
    rule = "|---|" + "---|" * len(sizes)
    last = f"{shown_size(sizes[-2])}-{shown_size(sizes[-1])}"
    print(f"\nMedian wall time of {runs} runs (and its ratio to the {shown_size(sizes[0])} store's), with the "
          f"growth exponent fitted on log-log over all sizes and over the last two ({last}: the start of a "
          "process, about 5 ms, weighs less there):\n")
    print(head + f" | exponent | {last} |\n" + rule + "---|---|")
    for row, title in enumerate(row.title for row in ROWS):
        walls = [cells[n][row].wall for n in range(len(sizes))]
        first = walls[0]
        shown = [shown_time(wall) if n == 0 else f"{shown_time(wall)} ({wall / first:.1f}x)" for n, wall in enumerate(walls)]
        print(f"| {title} | " + " | ".join(shown) +
              f" | {exponent(sizes, walls):.2f} | {exponent(sizes[-2:], walls[-2:]):.2f} |")
    json_row = next(i for i, row in enumerate(ROWS) if row.title == "--list --json")
    list_row = next(i for i, row in enumerate(ROWS) if row.title == "--list")
    print("\n--list --json against --list: " + ", ".join(
        f"{shown_size(size)} {cells[n][json_row].wall / cells[n][list_row].wall:.2f}x" for n, size in enumerate(sizes)))
    print(f"\nPeak RSS (the largest of the runs):\n\n{head} |\n{rule}")
    for row, title in enumerate(row.title for row in ROWS):
        print(f"| {title} | " + " | ".join(f"{cells[n][row].rss / MIB:.1f} MiB" for n in range(len(sizes))) + " |")


def machine():
    model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo", encoding="ascii", errors="replace")
                  if line.startswith("model name")), "unknown")
    return f"{os.cpu_count()} cores ({model})"


def main():
    args = parse_args()
    sys.stdout.reconfigure(line_buffering=True)
    started = time.perf_counter()
    os.umask(0o022)
    try:
        binary = str((args.binary or compare.release_binary("build-release")).resolve())
        compare.prepare_runs(compare.GIT, compare.SETSID)
        work = Path(tempfile.mkdtemp(prefix="kylogcfg-products-"))
        print(f"kylogcfg: {binary}\nmachine: {machine()}; load average {os.getloadavg()[0]:.1f} at the start")
        try:
            cells = []
            for size in args.sizes:
                compare.progress(f"a store of {size:,} products")
                store = write_store(work / f"n{size}", size)
                runs_of_row = [row.make(binary, store) for row in ROWS]
                compare.progress(f"measuring {size:,} products")
                cells.append(measure(runs_of_row, args.runs))
                shutil.rmtree(store.folder)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    except compare.BenchError as error:
        print(f"products.py: {error}", file=sys.stderr)
        return 2
    print_tables(args.sizes, cells, args.runs)
    print(f"\nload average {os.getloadavg()[0]:.1f} at the end; total time {time.perf_counter() - started:.0f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
