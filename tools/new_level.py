#!/usr/bin/env python3
"""Adds a level to a mode by copying the mode's last level.

    python3 tools/new_level.py MODE        (MODE: story, tractor or cargo)

Appends a copy of the last row of scenes/levels/MODE.json as a new row and
leaves every other row as written. The copy starts where the last level
starts and has the same marks, task and info text: nothing in it is moved,
since only the level's author knows where the new level goes. It then prints
what to edit in the new row, and the commands that finish the level.
"""

import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
MODES = ("story", "tractor", "cargo")


def layout(value, indent=0, width=100):
    """JSON as the tables are written: a value on one line when it fits, else one part a line."""
    one = json.dumps(value)
    if len(one) + indent <= width or not isinstance(value, (dict, list)) or not value:
        return one
    pad = " " * (indent + 2)
    if isinstance(value, list):
        parts = [pad + layout(v, indent + 2, width) for v in value]
        return "[\n" + ",\n".join(parts) + "\n" + " " * indent + "]"
    parts = [pad + json.dumps(k) + ": " + layout(v, indent + 2, width) for k, v in value.items()]
    return "{\n" + ",\n".join(parts) + "\n" + " " * indent + "}"


def main(argv):
    if len(argv) != 1 or argv[0] not in MODES:
        print(f"usage: tools/new_level.py {{{','.join(MODES)}}}", file=sys.stderr)
        return 2
    mode = argv[0]
    path = ROOT / "scenes" / "levels" / f"{mode}.json"
    text = path.read_text()
    rows = json.loads(text)["rows"]
    if not rows:
        print(f"{path.relative_to(ROOT)}: no level to copy", file=sys.stderr)
        return 1
    end = text.rstrip().rfind("]")
    if not text.rstrip().endswith("]}") or end < 0:
        print(f"{path.relative_to(ROOT)}: does not end with the rows' list", file=sys.stderr)
        return 1
    body = text[:end].rstrip()
    path.write_text(body + ",\n  " + layout(rows[-1], 2) + "\n]}\n")

    number = len(rows) + 1  # as a player counts
    rel = path.relative_to(ROOT)
    print(f"{rel}: level {number} is a copy of level {number - 1} (row {number}).")
    print("Edit that row:")
    print('  "info"      the hint on the level\'s info panel')
    print('  "vehicle", "farmer"   where the vehicle and the walker start')
    print('  "objects"   the level\'s marks: checkpoints, finish, fail, field patches, task spots')
    print('  "task" and its members (see docs/architecture.md, "A level")')
    print('  "props"     the kits standing beside the route, or leave it out')
    print("Then:")
    print("  python3 tools/dress_levels.py    # the level's scenery, props and arrows")
    print(f"  script/furrow --level {mode} {number}    # play it")
    print(f"  ctest --preset dev -R 'autoplay.{mode}.{number}'    # after cmake picks up the row")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
