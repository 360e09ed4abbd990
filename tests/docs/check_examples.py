#!/usr/bin/env python3
"""Runs the commands the README and the docs show in their code blocks.

    check_examples.py --furrow PATH/TO/furrow --root SOURCE_TREE

A line of a fenced code block that starts with `furrow`, `$ furrow` or `script/` is an
example a reader will type. `furrow ...` and `script/furrow ...` run the built executable
(so the check needs no second build); `script/play` runs the session it plays; other
scripts (`script/test`, `script/bench`, ...) must exist and be executable, since running
them here would run the suite inside itself. A line ending in the comment `# window` is a
window-only example: it is listed, not run. Every example that runs must exit 0. Fails
naming the file, the line and the output of each example that did not.
"""

import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

DOCS = ["README.md", "CONTRIBUTING.md", "docs/*.md"]
TIMEOUT = 600  # seconds; an example stuck this long has failed


def examples(root):
    """(file, line number, command, window only) for every example line."""
    found = []
    files = []
    for pattern in DOCS:
        files += sorted(root.glob(pattern))
    for path in files:
        in_block = False
        for number, line in enumerate(path.read_text().splitlines(), 1):
            if line.lstrip().startswith("```"):
                in_block = not in_block
                continue
            if not in_block:
                continue
            text = line.strip()
            if text.startswith("$ "):
                text = text[2:]
            if not re.match(r"(script/\S+|furrow)(\s|$)", text):
                continue
            window = bool(re.search(r"#\s*window\b", text))
            command = re.sub(r"\s+#.*$", "", text).strip()
            found.append((path.relative_to(root), number, command, window))
    return found


def run(command, furrow, root):
    """The argv that runs `command` here, or None for a script that is only checked."""
    words = shlex.split(command)
    if words[0] == "furrow" or words[0] == "script/furrow":
        return [furrow] + words[1:]
    if words[0] == "script/play":
        return [furrow, "--headless", "--session"] + words[1:]
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--furrow", required=True)
    parser.add_argument("--root", required=True)
    args = parser.parse_args()
    root = Path(args.root).resolve()
    failures = []
    ran = 0
    with tempfile.TemporaryDirectory(prefix="furrow-examples-") as scratch:
        env = dict(os.environ, TMPDIR=scratch)
        for where, number, command, window in examples(root):
            label = f"{where}:{number}: {command}"
            if window:
                print(f"window only: {label}")
                continue
            argv = run(command, args.furrow, root)
            if argv is None:
                script = root / command.split()[0]
                if not (script.is_file() and os.access(script, os.X_OK)):
                    failures.append(f"{label}: no executable {script.relative_to(root)}")
                else:
                    print(f"exists:      {label}")
                continue
            try:
                done = subprocess.run(argv, cwd=root, env=env, capture_output=True, text=True,
                                      timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                failures.append(f"{label}: still running after {TIMEOUT} s")
                continue
            ran += 1
            if done.returncode != 0:
                tail = "\n".join((done.stdout + done.stderr).splitlines()[-15:])
                failures.append(f"{label}: exit {done.returncode}\n{tail}")
            else:
                print(f"ran:         {label}")
    for failure in failures:
        print(f"FAILED {failure}", file=sys.stderr)
    if ran == 0:
        print("no example found to run", file=sys.stderr)
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
