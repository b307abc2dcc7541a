#!/usr/bin/env python3
# The wall of the C interface, checked from the source: every call that brellog.h declares
# is defined once in source/brellog/api/ (or, for a call kept in several layouts, as one
# function per form that versioned.h's BRELLOG_EXPORT_AS binds to its name, exactly one of
# them the default), and each body is one run through boundary.h's guards, so that nothing
# a new or changed call throws can reach the product that links the library.
# SPDX-License-Identifier: MIT
import re
import sys
from pathlib import Path

ROOT = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
HEADER = ROOT / "include" / "brellog.h"
API = ROOT / "source" / "brellog" / "api"

# A declaration in the header: the name before the parameters of a line that is no macro,
# no typedef and no comment.
DECLARATION = re.compile(r"^[A-Za-z_][\w \*]*?\b(\w+)\s*\(", re.M)
FORM = re.compile(r'^BRELLOG_EXPORT_AS\((\w+), "(\w+)(@@?)[\w.]+"\);', re.M)
GUARD = re.compile(r"^\s*(return\s+)?((brellog::)?boundary::)?guarded(Value|Void|Delivery|Keeping)?\b")


def declared_calls():
    text = re.sub(r"/\*.*?\*/", "", HEADER.read_text(), flags=re.S)
    names = []
    for match in DECLARATION.finditer(text):
        line = text[match.start():text.index("\n", match.start())]
        if line.startswith(("typedef", "#")):
            continue
        names.append(match.group(1))
    return names


STRING = re.compile(r'"(\\.|[^"\\])*"|\'(\\.|[^\'\\])*\'')


def body_from(text, start):
    """The text from just after an opening brace to its closing brace."""
    plain = STRING.sub(lambda m: " " * len(m.group(0)), text)
    depth = 1
    for at in range(start, len(plain)):
        depth += {"{": 1, "}": -1}.get(plain[at], 0)
        if depth == 0:
            return text[start:at]
    return text[start:]


def definitions(name):
    """The bodies of the definitions of the call in the api folder."""
    pattern = re.compile(r"^(extern \"C\" )?[\w \*]*\b" + name + r"\(([^;{]*)\)\s*\{", re.M)
    bodies = []
    for path in sorted(API.glob("*.cpp")):
        text = path.read_text()
        for match in pattern.finditer(text):
            bodies.append((path.name, body_from(text, match.end())))
    return bodies


def forms():
    """Each call kept in several forms: its name, with the functions and whether each is the default."""
    found = {}
    for path in sorted(API.glob("*.cpp")):
        for match in FORM.finditer(path.read_text()):
            found.setdefault(match.group(2), []).append((match.group(1), match.group(3) == "@@"))
    return found


def guard_fault(function, bodies):
    if len(bodies) != 1:
        return f"{function}: {len(bodies)} definitions in {API}"
    where, body = bodies[0]
    lines = [line for line in body.strip().split("\n") if line.strip() and not line.strip().startswith("//")]
    if not lines or not GUARD.match(lines[0]):
        return f"{where}: {function} does not run its body through boundary.h's guards"
    return None


def faults():
    found = []
    names = declared_calls()
    if "brelLogReadCfg" not in names or "facilityToStr" not in names:
        return [f"the declarations of {HEADER} were not read: the reader is broken"]
    versioned = forms()
    if "brelLogCheckStore" not in versioned:
        return [f"the forms of brelLogCheckStore in {API} were not read: the reader is broken"]
    for name in names:
        if name not in versioned:
            fault = guard_fault(name, definitions(name))
            if fault:
                found.append(fault)
            continue
        if definitions(name):
            found.append(f"{name}: defined under its own name beside its forms")
        if [default for _, default in versioned[name]].count(True) != 1:
            found.append(f"{name}: not exactly one default form (name@@NODE)")
        for function, _ in versioned[name]:
            fault = guard_fault(function, definitions(function))
            if fault:
                found.append(fault)
    for name in sorted(set(versioned) - set(names)):
        found.append(f"{name}: forms of a call that {HEADER} does not declare")
    return found


def main():
    problems = faults()
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
