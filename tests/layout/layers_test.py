#!/usr/bin/env python3
# The layers of the source, checked from the files' own #include lines: each library layer
# includes only from itself and the layers below, no library file below the C interface
# calls a public call, no two files include each other in a circle, and the tool sees only
# the library's public headers.
# SPDX-License-Identifier: MIT
import re
import sys
from pathlib import Path

ROOT = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
LIBRARY = ROOT / "source" / "brellog"
PUBLIC = {"brellog.h", "logcfg.h"}
# Each layer may include from the layers listed (its own included).
MAY_INCLUDE = {
    "core": {"core"},
    "store": {"core", "store"},
    "catalogue": {"core", "store", "catalogue"},
    "api": {"core", "store", "catalogue", "api"},
}
PUBLIC_CALL = re.compile(r"\b(brelLog\w+|GetBrelLogCfgLoc|GetProductCfgPath|IsDefaultOriginator|"
                         r"SettingStringToRolloverModeEnum|strToFacility|RolloverModeEnumToSettingString|"
                         r"facilityToStr)\s*\(")
# What the build makes from the sources, by the layer that includes it.
GENERATED = {"status_texts.inc": "api", "unknown_status.inc": "api"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources(folder):
    return sorted(p for p in folder.rglob("*") if p.suffix in (".h", ".cpp"))


def includes(path):
    return INCLUDE.findall(path.read_text())


def layer_of_header():
    found = dict(GENERATED)
    for layer in MAY_INCLUDE:
        for header in (LIBRARY / layer).glob("*.h"):
            found[header.name] = layer
    return found


def layer_faults(headers):
    faults = []
    for layer, allowed in MAY_INCLUDE.items():
        for path in sources(LIBRARY / layer):
            for name in includes(path):
                if name in PUBLIC:
                    continue
                if headers.get(name) not in allowed:
                    faults.append(f"{path.relative_to(ROOT)} ({layer}) includes {name} "
                                  f"({headers.get(name, 'unknown')})")
            body = re.sub(r"//[^\n]*|/\*.*?\*/", "", path.read_text(), flags=re.S)
            if layer != "api" and PUBLIC_CALL.search(body):
                faults.append(f"{path.relative_to(ROOT)} ({layer}) calls the public "
                              f"{PUBLIC_CALL.search(body).group(1)}")
    return faults


def circle_faults():
    graph = {}
    for path in sources(LIBRARY):
        graph[path.name] = [n for n in includes(path) if n not in PUBLIC]
    faults, state = [], {}

    def visit(name, trail):
        if state.get(name) == "open":
            faults.append("circle: " + " -> ".join(trail[trail.index(name):] + [name]))
            return
        if state.get(name) == "done":
            return
        state[name] = "open"
        for other in graph.get(name, []):
            visit(other, trail + [name])
        state[name] = "done"

    for name in graph:
        visit(name, [])
    return faults


def tool_faults():
    own = {p.name for p in (ROOT / "source" / "kylogcfg").glob("*.h")}
    faults = []
    for path in sources(ROOT / "source" / "kylogcfg") + sources(ROOT / "source" / "common"):
        for name in includes(path):
            if name not in own and name not in PUBLIC:
                faults.append(f"{path.relative_to(ROOT)} (the tool) includes the library's {name}")
    return faults


def main():
    faults = layer_faults(layer_of_header()) + circle_faults() + tool_faults()
    for fault in faults:
        print(fault)
    print(f"{len(faults)} faults" if faults else "the layers hold")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
