#!/usr/bin/env python3
"""Fails when a test written in the tree is not registered with CTest.

Reads `ctest -N` of a build folder and checks that every GoogleTest suite named in a test
source under tests/ (TEST, TEST_F, TEST_P, TYPED_TEST) and every end-to-end script
tests/e2e/test_<name>.py appears in it. Fuzz targets are not CTest tests and are left out.
usage: check-test-registration.py <build-dir>
"""
import pathlib
import re
import subprocess
import sys

root = pathlib.Path(__file__).resolve().parent.parent
build = sys.argv[1] if len(sys.argv) > 1 else "build/asan"
listed = subprocess.run(["ctest", "--test-dir", build, "-N"], capture_output=True, text=True, check=True).stdout
names = set()
for line in listed.splitlines():
    m = re.match(r"\s*Test\s+#\d+:\s+(\S+)", line)
    if m:
        names.add(m.group(1))
if not names:
    sys.exit(f"check-test-registration: ctest lists no tests in {build}")

suite_re = re.compile(r"^\s*(?:TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\s*\(\s*(\w+)\s*,", re.M)
missing = []
for src in sorted((root / "tests").rglob("*.cpp")):
    rel = src.relative_to(root)
    if rel.parts[1] == "fuzz":
        continue
    for suite in sorted(set(suite_re.findall(src.read_text(errors="replace")))):
        # Parameterised suites are listed as Prefix/Suite.Case/Param.
        if not any(n.startswith(suite + ".") or ("/" + suite + ".") in n for n in names):
            missing.append(f"{rel}: suite {suite}")
for script in sorted((root / "tests" / "e2e").glob("test_*.py")):
    name = "e2e_" + script.stem[len("test_"):]
    if name not in names:
        missing.append(f"{script.relative_to(root)}: {name}")

if missing:
    print("check-test-registration: written but not registered with CTest:", file=sys.stderr)
    for m in missing:
        print("  " + m, file=sys.stderr)
    sys.exit(1)
print(f"check-test-registration: every suite of tests/ is registered ({len(names)} CTest tests)")
