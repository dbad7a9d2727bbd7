#!/usr/bin/python3
"""Runs scripts/include_floors on small trees of its own: each form of include that names a
project header is seen, and only an upward one fails the check.

usage: tests/scripts/include_floors_test.py   (exits 1 and names the failing case)
"""
import importlib.machinery
import importlib.util
import io
import contextlib
import pathlib
import sys
import tempfile

SCRIPT = pathlib.Path(__file__).resolve().parent.parent.parent / "scripts" / "include_floors"

loader = importlib.machinery.SourceFileLoader("include_floors", str(SCRIPT))
spec = importlib.util.spec_from_loader("include_floors", loader)
floors = importlib.util.module_from_spec(spec)
loader.exec_module(floors)

# (case, the line in core/src/model/font.h, whether the check fails)
CASES = [
    ("quoted upward include", '#include "compile/compile.h"', True),
    ("angle-bracket upward include", "#include <compile/compile.h>", True),
    ("angle brackets without a space", "#include<compile/compile.h>", True),
    ("spaced hash", "#  include <compile/compile.h>", True),
    ("quoted include of a lower floor", '#include "geometry/point.h"', False),
    ("angle-bracket include of a lower floor", "#include <geometry/point.h>", False),
    ("system header", "#include <vector>", False),
]


def run_case(line):
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp) / "core/src"
        for name in ("model/font.h", "compile/compile.h", "geometry/point.h"):
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text("#pragma once\n")
        (root / "model/font.h").write_text("#pragma once\n" + line + "\n")
        with contextlib.redirect_stdout(io.StringIO()):
            return floors.survey(pathlib.Path(tmp), "core/src", ["geometry", "model", "compile"])


def main():
    failed = [name for name, line, faulty in CASES if run_case(line) != faulty]
    for name in failed:
        print(f"FAILED: {name}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
