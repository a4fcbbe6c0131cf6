#!/usr/bin/env python3
"""Fails when a test written in the tree is not registered with CTest.

Reads `ctest -N` of a build folder and checks that every GoogleTest suite named in a test
source under tests/ (TEST, TEST_F, TEST_P, TYPED_TEST) and every end-to-end script
tests/e2e/test_<name>.py appears in it. Fuzz targets are not CTest tests and are left out.
usage: check-test-registration.py <build-dir> [--left-out tests/<folder>]...
A build that leaves folders out on purpose (the ARM cross builds: no WebKitGTK, no JVM) names
them with --left-out; their suites are listed as left out, never passed over in silence.
"""
import pathlib
import re
import subprocess
import sys

root = pathlib.Path(__file__).resolve().parent.parent
args = sys.argv[1:]
left_out = []
while "--left-out" in args:
    i = args.index("--left-out")
    if i + 1 >= len(args):
        sys.exit("check-test-registration: --left-out needs a folder")
    left_out.append(pathlib.PurePath(args[i + 1]))
    del args[i:i + 2]
build = args[0] if args else "build/asan"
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
not_built = set()
for src in sorted((root / "tests").rglob("*.cpp")):
    rel = src.relative_to(root)
    if rel.parts[1] == "fuzz":
        continue
    skipped_by = next((d for d in left_out if rel.is_relative_to(d)), None)
    if skipped_by is not None:
        not_built.add(str(skipped_by))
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
for d in sorted(not_built):
    print(f"check-test-registration: LEFT OUT of this build: {d}", file=sys.stderr)
kept = " outside the folders left out" if not_built else ""
print(f"check-test-registration: every suite of tests/{kept} is registered ({len(names)} CTest tests)")
