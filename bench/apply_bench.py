#!/usr/bin/env python3
# Benchmark of --apply: one run that applies a state document of 100 products with 50
# settings each (5 originators of 10), against the same change made the way a script did it
# before, one kylogcfg --add per product and per originator (600 runs). Each way starts from
# an empty store, by turns; the medians of their wall times and the ratio are printed, with
# the goal that the one run is at least 20 times faster. Both ways must end in the same
# exported state, or the benchmark fails.
# SPDX-License-Identifier: MIT
"""Usage: apply_bench.py [--binary PATH] [--pairs N]"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

PRODUCTS = 100
ORIGINATORS = (7, 8, 9, 10, 112)
GOAL = 20.0


def settings_of(product, originator):
    """Ten settings of every kind of value, different for each record."""
    n = product * 10 + originator
    return {"DebugLevel": str(n % 7), "DiagnosticLevel": str((n + 1) % 7), "LogToStdout": "true",
            "LogToStderr": "False", "MaxLogFileSizeKB": str(1000 + n), "NumberOfLogFiles": str(1 + n % 9),
            "RolloverMode": "SizeOrTime", "RolloverAtLocalTime": f"{n % 24}:{n % 60:02d}",
            "LogFilePermissions": "0640", "SyslogIdent": f"p{product}-o{originator}"}


def path_of(files, product):
    return f"{files}/p{product}.cfg"


def document(files):
    products = [{"id": p, "names": [f"p{p}"], "path": path_of(files, p),
                 "originators": [{"id": o, "settings": settings_of(p, o)} for o in ORIGINATORS]}
                for p in range(1, PRODUCTS + 1)]
    return {"format": "kylogcfg-state", "version": 1, "products": products}


def commands(files):
    """The same change as single additions: a registration, then one --add per originator."""
    for p in range(1, PRODUCTS + 1):
        yield ["--add", "--prodid", str(p), "--names", f"p{p}", "--config", path_of(files, p)]
        for o in ORIGINATORS:
            words = ["--add", "--prodid", str(p), "--orgid", str(o)]
            for key, value in settings_of(p, o).items():
                words += ["--setting", f"{key}={value}"]
            yield words


def fresh(work, name):
    folder = Path(work) / name
    shutil.rmtree(folder, ignore_errors=True)
    (folder / "files").mkdir(parents=True, mode=0o755)
    return folder


def run(binary, folder, words, expect):
    env = dict(os.environ, BRELLOG_CONFIG_DIR=str(folder / "store"), LC_ALL="C.UTF-8")
    result = subprocess.run([binary, *words], env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if result.returncode not in expect:
        sys.exit(f"kylogcfg {' '.join(words[:4])} ... exited {result.returncode}: {result.stderr or result.stdout}")
    return result.stdout


def by_additions(binary, work):
    folder = fresh(work, "additions")
    start = time.perf_counter()
    for words in commands(folder / "files"):
        run(binary, folder, words, (0,))
    return time.perf_counter() - start, folder


def by_apply(binary, work):
    folder = fresh(work, "apply")
    path = folder / "state.json"
    path.write_text(json.dumps(document(folder / "files")))
    start = time.perf_counter()
    run(binary, folder, ["--apply", str(path)], (2,))
    return time.perf_counter() - start, folder


def exported(binary, folder):
    """The state with the paths made relative to the folder, so the two ways compare."""
    return run(binary, folder, ["--export"], (0,)).replace(str(folder), "FOLDER")


def main():
    root = Path(__file__).resolve().parents[1]
    default = root / "build-release" / "bin" / "kylogcfg"
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary", type=Path, default=default if default.exists() else root / "build" / "bin" / "kylogcfg")
    parser.add_argument("--pairs", type=int, default=5, help="pairs of runs, by turns (default 5)")
    args = parser.parse_args()
    binary = str(args.binary.resolve())
    with tempfile.TemporaryDirectory(prefix="kylogcfg-apply-bench-") as work:
        os.chmod(work, 0o700)
        additions, applies = [], []
        for _ in range(args.pairs):
            seconds, one = by_additions(binary, work)
            additions.append(seconds)
            seconds, other = by_apply(binary, work)
            applies.append(seconds)
        if exported(binary, one) != exported(binary, other):
            sys.exit("the two ways ended in different states")
    many, single = statistics.median(additions), statistics.median(applies)
    ratio = many / single
    print(f"binary: {binary}")
    print(f"{PRODUCTS} products x {len(ORIGINATORS) * 10} settings, medians of {args.pairs} pairs")
    print(f"one --add per product and originator ({PRODUCTS * (1 + len(ORIGINATORS))} runs): {many:.3f} s")
    print(f"one --apply of the document: {single:.3f} s")
    print(f"ratio: {ratio:.1f}x (goal >= {GOAL:.0f}x: {'met' if ratio >= GOAL else 'not met'})")


if __name__ == "__main__":
    main()
