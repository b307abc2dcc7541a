#!/usr/bin/env python3
"""Replays the README's worked examples: every "$ command" line of its console blocks,
section by section, each section in one bash session of its own on a fresh scratch folder
(in place of the README's /tmp/kylog-* folders, and a scratch store until the section
names its own), from the project's root with the program under test first on PATH and
the English catalogue. What each command prints (standard
output and standard error together) must be what the README shows after it, and the
examples leave nothing behind in the project's root (a reader's clone stays clean). A
section whose first console block opens with the line "# as root" is replayed only by
root, and said to be left out otherwise.

Usage: readme_replay.py <project root> <folder of the kylogcfg binary> [--show]
--show prints what each command printed instead of comparing.
SPDX-License-Identifier: MIT"""
import os
import re
import subprocess
import sys
import tempfile

PROMPT = "$ "
SCRATCH = re.compile(r"/tmp/kylog-[a-z]+")


ROOT_ONLY = "# as root"


def sections(readme):
    """(heading, [(command, expected output lines)], whether only root replays it) for each
    "## " section that has commands."""
    found, heading, block = [], None, None
    for line in readme.splitlines():
        if line.startswith("## "):
            heading = line[3:]
            found.append([heading, [], False])
        elif line.startswith("```console"):
            block = []
        elif line.startswith("```") and block is not None:
            if block and block[0] == ROOT_ONLY and not found[-1][1]:
                found[-1][2] = True
            for command, output in commands(block):
                found[-1][1].append((command, output))
            block = None
        elif block is not None:
            block.append(line)
    return [(name, steps, rootOnly) for name, steps, rootOnly in found if steps]


def commands(block):
    steps = []
    for line in block:
        if line.startswith(PROMPT):
            steps.append((line[len(PROMPT):], []))
        elif steps:
            steps[-1][1].append(line)
    return steps


def script(steps, marker):
    """One bash script that runs the steps in order and prints the marker before each. The
    marker keeps the status of the command before it, so that "echo $?" sees that one."""
    lines = ["exec 2>&1"]
    for number, (command, _) in enumerate(steps):
        lines.append(f"__status=$?; echo '{marker} {number}'; (exit $__status)")
        lines.append(command)
    lines.append(f"echo '{marker} end'")
    return "\n".join(lines) + "\n"


def outputs(text, marker, count):
    parts, current = {}, None
    for line in text.split("\n"):
        if line.startswith(marker + " "):
            tag = line[len(marker) + 1:]
            current = None if tag == "end" else int(tag)
            if current is not None:
                parts[current] = []
        elif current is not None:
            parts[current].append(line)
    return [parts.get(i) for i in range(count)]


def replay(root, bindir, heading, steps, show):
    with tempfile.TemporaryDirectory(prefix="kylogcfg-readme-") as scratch:
        mapping = {}

        def local(text):
            def folder(match):
                return mapping.setdefault(match.group(0), os.path.join(scratch, match.group(0)[5:]))
            return SCRATCH.sub(folder, text)

        # The README's build folder is the one of the program under test.
        runnable = [(local(command).replace("$PWD/build/bin", bindir), [local(line) for line in output])
                    for command, output in steps]
        marker = "@@readme-replay-" + os.path.basename(scratch)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("LC_", "BRELLOG_")) and key not in ("LANGUAGE", "LANG")}
        # A section that forgot to name its store gets a scratch one, never the host's.
        env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8", PATH=bindir + os.pathsep + env.get("PATH", ""),
                   BRELLOG_CONFIG_DIR=os.path.join(scratch, "no-store-named"))
        run = subprocess.run(["bash", "--norc", "--noprofile"], input=script(runnable, marker), cwd=root,
                             env=env, capture_output=True, text=True, errors="replace", timeout=300)
        got = outputs(run.stdout, marker, len(runnable))
        failures = 0
        for (command, expected), printed in zip(runnable, got):
            if printed is None:
                print(f"FAIL [{heading}] $ {command}: never ran (the session ended)")
                failures += 1
                continue
            if printed and printed[-1] == "" and (not expected or expected[-1] != ""):
                printed = printed[:-1]  # the newline before the next marker
            if show:
                print(f"$ {command}")
                print("\n".join(printed))
            elif printed != expected:
                failures += 1
                print(f"FAIL [{heading}] $ {command}\n--- the README shows:\n" + "\n".join(expected) +
                      "\n--- it printed:\n" + "\n".join(printed))
        return failures


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    root, bindir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    show = "--show" in sys.argv[3:]
    with open(os.path.join(root, "README.md"), encoding="utf-8") as readme:
        found = sections(readme.read())
    if not found:
        sys.exit("FAIL: the README shows no command")
    before = set(os.listdir(root))
    failures = total = 0
    for heading, steps, rootOnly in found:
        if rootOnly and os.geteuid() != 0:
            print(f"left out [{heading}]: its commands need root")
            continue
        failures += replay(root, bindir, heading, steps, show)
        total += len(steps)
    left = sorted(set(os.listdir(root)) - before)
    if left:
        sys.exit(f"FAIL: the README's examples left {', '.join(left)} in the project's root")
    if failures:
        sys.exit(f"{failures} of {total} README commands printed something else")
    print(f"all {total} README commands printed what the README shows")


if __name__ == "__main__":
    main()
