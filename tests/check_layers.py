#!/usr/bin/env python3
"""Checks every #include "..." of the code base against the layer table in
docs/layers.md. Usage: check_layers.py TOP. Exit code 0 when every include
points to the file's own layer or one its row allows, 1 otherwise (each
offending line printed), 2 when the table cannot be read."""
import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".h", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_table(path):
    """Rows of the table: {layer: (paths, allowed)}; allowed None for '*'."""
    layers = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) != 3 or cells[0] in ("layer", "") or cells[0].startswith("---"):
                continue
            name, paths, allowed = cells
            if name in layers:
                raise ValueError(f"layer {name} given twice")
            layers[name] = (paths.split(), None if allowed == "*" else set(allowed.split()))
    if not layers:
        raise ValueError("no rows")
    for name, (_, allowed) in layers.items():
        for other in allowed or ():
            if other not in layers:
                raise ValueError(f"layer {name} allows unknown layer {other}")
    return layers


def layer_of(relative, layers):
    """The layer whose longest path claims the file, or None."""
    best, best_length = None, -1
    for name, (paths, _) in layers.items():
        for p in paths:
            claims = relative.startswith(p) if p.endswith("/") else relative == p
            if claims and len(p) > best_length:
                best, best_length = name, len(p)
    return best


def sources(top, layers):
    roots = {p.split("/")[0] for paths, _ in layers.values() for p in paths}
    for root in sorted(roots):
        base = os.path.join(top, root)
        if os.path.isfile(base):
            yield root
            continue
        for folder, _, files in os.walk(base):
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), top)


def main():
    if len(sys.argv) != 2:
        print("usage: check_layers.py TOP", file=sys.stderr)
        return 2
    top = sys.argv[1]
    try:
        layers = read_table(os.path.join(top, "docs", "layers.md"))
    except (OSError, ValueError) as error:
        print(f"docs/layers.md: {error}", file=sys.stderr)
        return 2
    faults = 0
    checked = 0
    for relative in sources(top, layers):
        own = layer_of(relative, layers)
        if own is None:
            print(f"{relative}: no layer of docs/layers.md claims this file")
            faults += 1
            continue
        allowed = layers[own][1]
        with open(os.path.join(top, relative), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                checked += 1
                target = match.group(1)
                if not os.path.isfile(os.path.join(top, target)):
                    print(f"{relative}:{number}: includes {target}, which is not a file of the top folder")
                    faults += 1
                    continue
                theirs = layer_of(target, layers)
                if theirs is None:
                    print(f"{relative}:{number}: includes {target}, which no layer claims")
                    faults += 1
                elif theirs != own and allowed is not None and theirs not in allowed:
                    print(f"{relative}:{number}: {own} may not include {target} ({theirs})")
                    faults += 1
    if faults:
        print(f"{faults} include(s) break docs/layers.md")
        return 1
    print(f"{checked} includes follow docs/layers.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
