#!/usr/bin/env python3
"""Checks the includes of the program's folders against tools/layers.txt.

Prints one line per include that goes the wrong way (and when README.md no
longer quotes the rules) and exits 1 if there is any; `checklayers.py ROOT` checks the tree at ROOT (default: the source tree).
"""
import pathlib
import re
import sys

HOST_HEADER = re.compile(r"#include <(unistd|termios|fcntl|poll|pty|curses|ncurses|"
                         r"sys/|netinet/|arpa/|netdb|dirent|signal|csignal)")
LOCAL_HEADER = re.compile(r'#include "([a-z0-9_]+)/([^"]+)"')


def read_rules(path):
    layers, shared, allowed, host = [], set(), set(), set()
    for line in path.read_text().splitlines():
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        kind, args = words[0], words[1:]
        if kind == "layer" and len(args) == 1:
            layers.append(args[0])
        elif kind == "shared" and len(args) == 1:
            shared.add(args[0])
        elif kind == "allow" and len(args) == 2:
            allowed.add((args[0], args[1]))
        elif kind == "host" and len(args) == 1:
            host.add(args[0])
        else:
            sys.exit(f"{path}: cannot read: {line}")
    return layers, shared, allowed, host


def faults(root):
    layers, shared, allowed, host = read_rules(root / "tools" / "layers.txt")
    rank = {folder: n for n, folder in enumerate(layers)}
    for folder in layers:
        for src in sorted((root / folder).rglob("*")):
            if src.suffix not in (".cpp", ".h"):
                continue
            name = src.relative_to(root).as_posix()
            for number, line in enumerate(src.read_text(errors="replace").splitlines(), 1):
                where = f"{name}:{number}"
                if folder not in host and HOST_HEADER.match(line):
                    yield f"{where}: host header outside platform/: {line.strip()}"
                m = LOCAL_HEADER.match(line)
                if not m:
                    continue
                target, header = m.group(1), f"{m.group(1)}/{m.group(2)}"
                if name in shared and header not in shared:
                    yield f"{where}: the shared header includes {header}"
                elif target not in rank:
                    yield f"{where}: {header} is not in a folder of the program"
                elif (rank[target] > rank[folder] and header not in shared
                      and (name, target) not in allowed):
                    yield f"{where}: {folder}/ includes {header} from a layer above it"


def readme_faults(root):
    """The README quotes the rules (indented, after its Layers heading)."""
    readme = root / "README.md"
    if not readme.exists():
        return
    rules = [l for l in (root / "tools" / "layers.txt").read_text().splitlines()
             if l.strip() and not l.startswith("#")]
    quoted = [l.strip() for l in readme.read_text().split("## Layers", 1)[-1].splitlines()
              if l.startswith("    ")]
    if quoted[:len(rules)] != rules:
        yield "README.md: the Layers section does not quote tools/layers.txt as it stands"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    found = list(faults(root.resolve())) + list(readme_faults(root.resolve()))
    for line in found:
        print(line)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
