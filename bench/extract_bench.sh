#!/usr/bin/env bash
# Measures the first-run extraction and the resource decryption against the standard tools on
# the same data:
#   - the traditional ZIP decryption (ZipCrypto) against a tight keys-in-registers loop;
#   - an archive of >= 100 MB and >= 2000 entries (made with Info-ZIP's zip -P): our extraction
#     (ZeltoRes::unzipFile through res_extract_bench) on 1, 2 and 4 workers vs `unzip -P`, then
#     again into the populated folder vs `unzip -o`;
#   - the same tree packed by `restool pack`, extracted end to end by the game's first-run path
#     (marker removal, restored copy, worker) for its peak memory;
#   - 10,000 small files (about 5 KB each, 50 MB) zipped the same way: ours on 1 and 4 workers vs
#     `unzip -P`;
#   - a 100 MB encrypted resource file: our decrypting read (engine read + decoding) and our
#     decoding alone (buffer read in one go) vs `openssl enc -d`.
# Each run is a whole process (wall time from a monotonic clock, peak RSS from the kernel's
# accounting; bench/interleave.py). The sides of a comparison run in turn, round after round
# (ours, the tool, ours, ...), RUNS rounds, and each is reported as min / median / max; ratios are
# of the medians.
#
# usage: bench/extract_bench.sh [BUILD_DIR] [RUNS] [CPU]
#   BUILD_DIR: a Release build with res_extract_bench and restool (default build/release)
#   CPU: pin the one-core runs (unzip -P, ours on one worker, both re-extractions on one core, the
#   cipher) to this core with taskset, so a shared machine's scheduler does not move them around
# Uses the development build settings (settings/development.cmake) for the openssl comparison.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/.." && pwd)"
build="$(cd "${1:-$src/build/release}" && pwd)"
runs="${2:-3}"
cpu="${3:-}"
pin=()
if [ -n "$cpu" ]; then
  command -v taskset >/dev/null || { echo "missing tool: taskset" >&2; exit 1; }
  pin=(taskset -c "$cpu")
fi
driver="$build/bench/res_extract_bench"
restool="$build/tools/restool"
for t in "$driver" "$restool"; do
  [ -x "$t" ] || { echo "missing $t: build res_extract_bench and restool in $build first" >&2; exit 1; }
done
for t in zip unzip openssl python3 /usr/bin/time; do
  command -v "$t" >/dev/null || { echo "missing tool: $t" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/zelto-extract-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
pw="bench-password-0123456789"

echo "== generating the tree (deterministic)"
python3 - "$work/tree" <<'PY'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(20261222)
words = [b"robot ", b"gear ", b"{\"bone\": ", b"battery ", b"solder ", b"0.25, ", b"\n", b"chip "]
total = 0
for i in range(2400):
    sub = os.path.join(root, ["gfx", "spine", "Resources/sfx", "particles"][i % 4], "d%02d" % (i % 37))
    os.makedirs(sub, exist_ok=True)
    if i % 5 < 4:   # images and sounds: incompressible
        data = rnd.randbytes(rnd.randint(40000, 70000))
        name = "f%04d.png" % i
    else:           # skeletons: text
        n = rnd.randint(20000, 60000)
        data = b"".join(rnd.choice(words) for _ in range(n // 6))[:n]
        name = "f%04d.json" % i
    with open(os.path.join(sub, name), "wb") as f:
        f.write(data)
    total += len(data)
print("tree: 2400 files, %.1f MB" % (total / 1e6))
PY
(cd "$work/tree" && zip -q -r -P "$pw" "$work/arch.zip" .)
arch_bytes=$(stat -c %s "$work/arch.zip")
entries=$(unzip -Z1 "$work/arch.zip" | wc -l)
echo "archive: $((arch_bytes / 1000000)) MB, $entries entries"

# side LABEL PREPARE CMD... -> one JSON side for interleave.py (PREPARE: a shell command run
# before each run, outside the timing).
side() {
  python3 -c 'import json, sys; print(json.dumps({"label": sys.argv[1], "prepare": sys.argv[2], "command": sys.argv[3:]}))' "$@"
}
# interleaved SIDE_JSON... -> "LABEL min median max peak_kb" per side, the sides run in turn each
# round (A B C, A B C, ...), $runs rounds.
interleaved() {
  local spec="$work/spec.json"
  (IFS=,; echo "[$*]") >"$spec"
  python3 "$here/interleave.py" "$runs" "$spec"
}
fresh() { echo "rm -rf '$1' && mkdir -p '$1'${2:+ && cp '$2' '$1/dat.zip'} && sync"; }

echo "== cipher: ZipCrypto vs a tight keys-in-registers loop (100 MB, best of $runs)"
cipher=$("${pin[@]}" "$driver" cipher 100 "$runs")

echo "== extraction: ours on 1, 2, 4 workers vs unzip -P (interleaved, $runs rounds)"
cmp_count=$(cd "$work/tree" && find . -type f | wc -l)
mapfile -t big < <(interleaved \
  "$(side unzip "$(fresh "$work/u")" "${pin[@]}" unzip -qq -o -P "$pw" "$work/arch.zip" -d "$work/u")" \
  "$(side ours-w1 "$(fresh "$work/x1" "$work/arch.zip")" "${pin[@]}" "$driver" extract "$work/x1/dat.zip" "$pw" 1)" \
  "$(side ours-w2 "$(fresh "$work/x2" "$work/arch.zip")" "$driver" extract "$work/x2/dat.zip" "$pw" 2)" \
  "$(side ours-w4 "$(fresh "$work/x" "$work/arch.zip")" "$driver" extract "$work/x/dat.zip" "$pw" 4)")
for d in x1 x2 x; do
  got_count=$(cd "$work/$d" && find . -type f ! -name dat.zip ! -name .extracted~ | wc -l)
  [ "$cmp_count" -eq "$got_count" ] || { echo "our extraction gave $got_count files, expected $cmp_count"; exit 1; }
  diff -r -q "$work/$d" "$work/u" -x dat.zip -x .extracted~ >/dev/null || { echo "extractions differ"; exit 1; }
done

echo "== re-extraction into the populated folder: ours (1 and 4 workers) vs unzip -o (interleaved)"
mapfile -t again < <(interleaved \
  "$(side unzip-again "sync" "${pin[@]}" unzip -qq -o -P "$pw" "$work/arch.zip" -d "$work/u")" \
  "$(side ours-again-w1 "sync" "${pin[@]}" "$driver" extract "$work/x1/dat.zip" "$pw" 1)" \
  "$(side ours-again-w4 "sync" "$driver" extract "$work/x/dat.zip" "$pw" 4)")
diff -r -q "$work/x" "$work/u" -x dat.zip -x .extracted~ >/dev/null || { echo "re-extractions differ"; exit 1; }

echo "== many small files: 10,000 files of about 5 KB, ours (1 and 4 workers) vs unzip -P (interleaved)"
python3 - "$work/small" <<'PY'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(20270104)
words = [b"robot ", b"gear ", b"{\"bone\": ", b"battery ", b"solder ", b"0.25, ", b"\n", b"chip "]
total = 0
for i in range(10000):
    sub = os.path.join(root, ["gfx", "spine", "Resources/sfx", "particles"][i % 4], "d%02d" % (i % 37))
    os.makedirs(sub, exist_ok=True)
    if i % 5 < 4:
        data = rnd.randbytes(rnd.randint(3500, 6500))
        name = "f%05d.png" % i
    else:
        n = rnd.randint(3500, 6500)
        data = b"".join(rnd.choice(words) for _ in range(n // 5))[:n]
        name = "f%05d.json" % i
    with open(os.path.join(sub, name), "wb") as f:
        f.write(data)
    total += len(data)
print("small tree: 10000 files, %.1f MB" % (total / 1e6))
PY
(cd "$work/small" && zip -q -r -P "$pw" "$work/small.zip" .)
mapfile -t small < <(interleaved \
  "$(side unzip-small "$(fresh "$work/su")" "${pin[@]}" unzip -qq -o -P "$pw" "$work/small.zip" -d "$work/su")" \
  "$(side ours-small-w1 "$(fresh "$work/s1" "$work/small.zip")" "${pin[@]}" "$driver" extract "$work/s1/dat.zip" "$pw" 1)" \
  "$(side ours-small-w4 "$(fresh "$work/s4" "$work/small.zip")" "$driver" extract "$work/s4/dat.zip" "$pw" 4)")
for d in s1 s4; do
  diff -r -q "$work/$d" "$work/su" -x dat.zip -x .extracted~ >/dev/null || { echo "small-file extractions differ"; exit 1; }
done

echo "== first run end to end (restool pack archive, marker removal, worker)"
rm -rf "$work/assets"
"$restool" pack --root "$work/tree" --out "$work/assets" --no-encrypt --quiet
app_bytes=$(stat -c %s "$work/assets/internal/data/zelto.app")
mapfile -t first < <(interleaved "$(side first-run "$(fresh "$work/w")" "$driver" first-run "$work/assets" "$work/w")")

echo "== decryption: ours vs openssl enc -d (100 MB, interleaved)"
head -c 100000000 /dev/urandom >"$work/plain.bin"
"$driver" encrypt "$work/plain.bin" "$work/enc.bin"
key=$(sed -n 's/^set(ZELTO_CONTENT_KEY_HEX *"\([0-9a-fA-F]*\)").*/\1/p' "$src/settings/development.cmake")
iv=$(sed -n 's/^set(ZELTO_CONTENT_VECTOR_HEX *"\([0-9a-fA-F]*\)").*/\1/p' "$src/settings/development.cmake")
enc_bytes=$(stat -c %s "$work/enc.bin")
head -c $((enc_bytes - 16)) "$work/enc.bin" >"$work/body.bin" # the body without the trailer
mapfile -t dec < <(interleaved \
  "$(side decrypt-ours "rm -f '$work/dec1'; sync" "$driver" decrypt "$work/enc.bin" "$work/dec1")" \
  "$(side decode-ours "rm -f '$work/dec3'; sync" "$driver" decode "$work/enc.bin" "$work/dec3")" \
  "$(side decrypt-openssl "rm -f '$work/dec2'; sync" openssl enc -d -aes-256-cbc -K "$key" -iv "$iv" -in "$work/body.bin" -out "$work/dec2")")
cmp -s "$work/plain.bin" "$work/dec1" || { echo "our decryption differs (built with other settings?)"; exit 1; }
cmp -s "$work/plain.bin" "$work/dec3" || { echo "our decoding differs"; exit 1; }
cmp -s "$work/plain.bin" "$work/dec2" || { echo "openssl decryption differs"; exit 1; }

report() {
  python3 - "$@" <<'PY'
import sys
arch, app, cipher, *rows = sys.argv[1:]
arch, app = int(arch), int(app)
c = dict(l.split() for l in cipher.splitlines())
r = {}
for row in rows:
    label, lo, med, hi, rss = row.split()
    r[label] = (float(lo), float(med), float(hi), int(rss))
def spread(x):
    return "%.3f / %.3f / %.3f s" % (x[0], x[1], x[2])
def line(a, b, goal):
    A, B = r[a], r[b]
    return "| %s | %s | %s | %.2f x | %s | %d MB | %d MB |" % (a + " vs " + b, spread(A), spread(B),
        A[1] / B[1] if B[1] else 0, goal, A[3] // 1024, B[3] // 1024)
ours, tight, lanes = float(c["cipher-ours"]), float(c["cipher-tight"]), float(c["cipher-lanes"])
print("cipher: ZipCrypto %.1f MB/s, tight keys-in-registers loop %.1f MB/s: %.1f %% of the limit (goal >= 90 %%)"
      % (ours, tight, 100 * ours / tight))
print("cipher, four streams interleaved (the extraction's path): %.1f MB/s, %.2f x the one-chain loop" % (lanes, lanes / tight))
print()
print("Wall time min / median / max over the interleaved rounds; the ratio is of the medians.")
print()
print("| comparison | ours | tool | ratio | goal | our peak RSS | tool peak RSS |")
print("|---|---|---|---|---|---|---|")
print(line("ours-w1", "unzip", "<= 0.6 x"))
print(line("ours-w2", "unzip", ""))
print(line("ours-w4", "unzip", "<= 0.25 x"))
print(line("ours-again-w1", "unzip-again", "<= 1.1 x"))
print(line("ours-again-w4", "unzip-again", "<= 1.1 x"))
print(line("ours-small-w1", "unzip-small", "<= 0.35 x"))
print(line("ours-small-w4", "unzip-small", "<= 0.15 x"))
print(line("decrypt-ours", "decrypt-openssl", "<= 1.25 x"))
print(line("decode-ours", "decrypt-openssl", "<= 1.25 x"))
lo, med, hi, rss = r["first-run"]
limit = 1.3 * app / 1e6 + 50
print()
print("first run end to end: %s, peak RSS %d MB; archive %d MB, memory goal <= 1.3 x archive + 50 MB = %d MB"
      % (spread(r["first-run"]), rss // 1024, app // 1000000, limit))
PY
}
echo
report "$arch_bytes" "$app_bytes" "$cipher" "${big[@]}" "${again[@]}" "${small[@]}" "${first[@]}" "${dec[@]}"
