#!/usr/bin/env bash
# Measures the first-run extraction and the resource decryption against the standard tools on
# the same data:
#   - the traditional ZIP decryption (ZipCrypto) against a tight keys-in-registers loop;
#   - an archive of >= 100 MB and >= 2000 entries (made with Info-ZIP's zip -P): our extraction
#     (ZeltoRes::unzipFile through res_extract_bench) on 1, 2 and 4 workers vs `unzip -P`, then
#     again into the populated folder vs `unzip -o`;
#   - the same tree packed by `restool pack`, extracted end to end by the game's first-run path
#     (marker removal, restored copy, worker) for its peak memory;
#   - a 100 MB encrypted resource file: our decrypting read (engine read + decoding) and our
#     decoding alone (buffer read in one go) vs `openssl enc -d`.
# Each run is a whole process timed with /usr/bin/time -v (wall time, peak RSS); best of RUNS.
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

# measure LABEL CMD... -> prints "LABEL wall_s peak_kb" for the best of $runs runs. A setup
# function `prepare` runs before each run, outside the timing.
measure() {
  local label="$1"; shift
  local best_wall="" best_rss=""
  for _ in $(seq "$runs"); do
    prepare
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || {
      echo "$label failed:"; cat "$work/err.txt"; exit 1; }
    local wall rss
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt" |
           awk -F: '{ if (NF==3) print $1*3600+$2*60+$3; else print $1*60+$2 }')
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    if [ -z "$best_wall" ] || awk "BEGIN{exit !($wall < $best_wall)}"; then best_wall=$wall; fi
    if [ -z "$best_rss" ] || [ "$rss" -lt "$best_rss" ]; then best_rss=$rss; fi
  done
  echo "$label $best_wall $best_rss"
}

echo "== cipher: ZipCrypto vs a tight keys-in-registers loop (100 MB, best of $runs)"
cipher=$("${pin[@]}" "$driver" cipher 100 "$runs")

echo "== extraction: ours on 1, 2, 4 workers vs unzip -P (best of $runs)"
cmp_count=$(cd "$work/tree" && find . -type f | wc -l)
prepare() { rm -rf "$work/u"; mkdir -p "$work/u"; sync; }
theirs=$(measure unzip "${pin[@]}" unzip -qq -o -P "$pw" "$work/arch.zip" -d "$work/u")
ours=()
for w in 1 2 4; do
  prepare() { rm -rf "$work/x"; mkdir -p "$work/x"; cp "$work/arch.zip" "$work/x/dat.zip"; sync; }
  p=(); [ "$w" -eq 1 ] && p=("${pin[@]}")
  ours+=("$(measure "ours-w$w" "${p[@]}" "$driver" extract "$work/x/dat.zip" "$pw" "$w")")
  got_count=$(cd "$work/x" && find . -type f ! -name dat.zip ! -name .extracted~ | wc -l)
  [ "$cmp_count" -eq "$got_count" ] || { echo "our extraction gave $got_count files, expected $cmp_count"; exit 1; }
  diff -r -q "$work/x" "$work/u" -x dat.zip -x .extracted~ >/dev/null || { echo "extractions differ"; exit 1; }
done

echo "== re-extraction into the populated folder: ours (1 and 4 workers) vs unzip -o (best of $runs)"
prepare() { sync; }
re_theirs=$(measure unzip-again "${pin[@]}" unzip -qq -o -P "$pw" "$work/arch.zip" -d "$work/u")
re_ours=()
for w in 1 4; do
  p=(); [ "$w" -eq 1 ] && p=("${pin[@]}")
  re_ours+=("$(measure "ours-again-w$w" "${p[@]}" "$driver" extract "$work/x/dat.zip" "$pw" "$w")")
done
diff -r -q "$work/x" "$work/u" -x dat.zip -x .extracted~ >/dev/null || { echo "re-extractions differ"; exit 1; }

echo "== first run end to end (restool pack archive, marker removal, worker)"
rm -rf "$work/assets"
"$restool" pack --root "$work/tree" --out "$work/assets" --no-encrypt --quiet
app_bytes=$(stat -c %s "$work/assets/internal/data/zelto.app")
prepare() { rm -rf "$work/w"; mkdir -p "$work/w"; sync; }
first=$(measure first-run "$driver" first-run "$work/assets" "$work/w")

echo "== decryption: ours vs openssl enc -d (100 MB)"
head -c 100000000 /dev/urandom >"$work/plain.bin"
"$driver" encrypt "$work/plain.bin" "$work/enc.bin"
key=$(sed -n 's/^set(ZELTO_CONTENT_KEY_HEX *"\([0-9a-fA-F]*\)").*/\1/p' "$src/settings/development.cmake")
iv=$(sed -n 's/^set(ZELTO_CONTENT_VECTOR_HEX *"\([0-9a-fA-F]*\)").*/\1/p' "$src/settings/development.cmake")
enc_bytes=$(stat -c %s "$work/enc.bin")
head -c $((enc_bytes - 16)) "$work/enc.bin" >"$work/body.bin" # the body without the trailer
prepare() { rm -f "$work/dec1" "$work/dec2"; sync; }
dec_ours=$(measure decrypt-ours "$driver" decrypt "$work/enc.bin" "$work/dec1")
cmp -s "$work/plain.bin" "$work/dec1" || { echo "our decryption differs (built with other settings?)"; exit 1; }
dec_direct=$(measure decode-ours "$driver" decode "$work/enc.bin" "$work/dec1")
cmp -s "$work/plain.bin" "$work/dec1" || { echo "our decoding differs"; exit 1; }
dec_ssl=$(measure decrypt-openssl openssl enc -d -aes-256-cbc -K "$key" -iv "$iv" -in "$work/body.bin" -out "$work/dec2")
cmp -s "$work/plain.bin" "$work/dec2" || { echo "openssl decryption differs"; exit 1; }

report() {
  python3 - "$@" <<'PY'
import sys
arch, app, cipher, *rows = sys.argv[1:]
arch, app = int(arch), int(app)
c = dict(l.split() for l in cipher.splitlines())
r = {}
for row in rows:
    label, wall, rss = row.split()
    r[label] = (float(wall), int(rss))
def line(a, b, goal):
    wa, ra = r[a]; wb, rb = r[b]
    return "| %s | %.2f s | %.2f s | %.2f x | %s | %d MB | %d MB |" % (a + " vs " + b, wa, wb, wa / wb if wb else 0, goal, ra // 1024, rb // 1024)
ours, tight, lanes = float(c["cipher-ours"]), float(c["cipher-tight"]), float(c["cipher-lanes"])
print("cipher: ZipCrypto %.1f MB/s, tight keys-in-registers loop %.1f MB/s: %.1f %% of the limit (goal >= 90 %%)"
      % (ours, tight, 100 * ours / tight))
print("cipher, four streams interleaved (the extraction's path): %.1f MB/s, %.2f x the one-chain loop" % (lanes, lanes / tight))
print()
print("| comparison | ours | tool | ratio | goal | our peak RSS | tool peak RSS |")
print("|---|---|---|---|---|---|---|")
print(line("ours-w1", "unzip", "<= 0.6 x"))
print(line("ours-w2", "unzip", ""))
print(line("ours-w4", "unzip", "<= 0.25 x"))
print(line("ours-again-w1", "unzip-again", "<= 1.1 x"))
print(line("ours-again-w4", "unzip-again", "<= 1.1 x"))
print(line("decrypt-ours", "decrypt-openssl", "<= 1.25 x"))
print(line("decode-ours", "decrypt-openssl", "<= 1.25 x"))
w, rss = r["first-run"]
limit = 1.3 * app / 1e6 + 50
print()
print("first run end to end: %.2f s, peak RSS %d MB; archive %d MB, memory goal <= 1.3 x archive + 50 MB = %d MB"
      % (w, rss // 1024, app // 1000000, limit))
PY
}
echo
report "$arch_bytes" "$app_bytes" "$cipher" "${ours[@]}" "$theirs" "${re_ours[@]}" "$re_theirs" "$first" "$dec_ours" "$dec_direct" "$dec_ssl"
