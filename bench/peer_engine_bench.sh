#!/usr/bin/env bash
# Frame cost of the 5,000-sprite eased workload in our engine and in a stock 2D engine (Godot 3's
# headless runtime from Debian's godot3-server), in one run, both pinned to the same core.
#
# Ours: engine_frame_bench's BM_Frame5000EasedSprites (one Director frame: actions, scheduler,
# draw list; no rasterising). Peer: a small project written here, built the same way: 5,000
# sprites sharing one 8 x 8 texture at random places, each moving by (40, 10) and back with a
# sine ease-in-out, the move lasting 0.5 + 0.001 * (i % 500) s, for ever. Each sprite has its own
# Tween (the engine's native interpolation, the counterpart of our per-sprite action). Frames run
# unthrottled at a fixed 1/60 s step (--fixed-fps 60) with the dummy audio driver; the server
# build has no rasteriser, so neither side draws pixels. The peer's frame cost is the wall time of
# FRAMES frames after a second of warm-up, divided by FRAMES.
#
# Usage: bench/peer_engine_bench.sh [build dir (default build/release)] [frames (default 600)] [runs (default 3)]
# Installs godot3-server with apt-get when it is missing (needs root). Measures; does not gate.
set -euo pipefail

build=${1:-build/release}
frames=${2:-600}
runs=${3:-3}
core=${BENCH_CORE:-2}
ours_bin="$build/bench/engine_frame_bench"

if [[ ! -x "$ours_bin" ]]; then
    echo "peer_engine_bench: $ours_bin not built (cmake --preset release && ninja -C $build engine_frame_bench)" >&2
    exit 1
fi
if ! command -v godot3-server >/dev/null; then
    echo "peer_engine_bench: installing godot3-server" >&2
    if [[ $(id -u) -ne 0 ]]; then
        echo "peer_engine_bench: godot3-server is missing and installing it needs root" >&2
        exit 1
    fi
    apt-get install -y godot3-server >/dev/null
fi

project=$(mktemp -d /tmp/peer-engine-bench.XXXXXX)
trap 'rm -rf "$project"' EXIT

cat >"$project/project.godot" <<'EOF'
config_version=4

[application]
config/name="eased sprites"
run/main_scene="res://main.tscn"
run/low_processor_mode=false

[debug]
settings/fps/force_fps=0
EOF

cat >"$project/main.tscn" <<'EOF'
[gd_scene load_steps=2 format=2]

[ext_resource path="res://main.gd" type="Script" id=1]

[node name="Main" type="Node2D"]
script = ExtResource( 1 )
EOF

cat >"$project/main.gd" <<EOF
extends Node2D

const SPRITES = 5000
const WARMUP = 60
const FRAMES = $frames

var frame = 0
var start_usec = 0
var first_sprite
var first_at = Vector2()
var travelled = 0.0

func _ready():
	var image = Image.new()
	image.create(8, 8, false, Image.FORMAT_RGBA8)
	image.fill(Color(1, 1, 1, 1))
	var texture = ImageTexture.new()
	texture.create_from_image(image, 0)
	var rng = RandomNumberGenerator.new()
	rng.seed = 12345
	for i in range(SPRITES):
		var sprite = Sprite.new()
		sprite.texture = texture
		sprite.position = Vector2(rng.randf() * 1600.0, rng.randf() * 760.0)
		add_child(sprite)
		var d = 0.5 + 0.001 * float(i % 500)
		var there = sprite.position + Vector2(40, 10)
		var tween = Tween.new()
		tween.repeat = true
		tween.interpolate_property(sprite, "position", sprite.position, there, d, Tween.TRANS_SINE, Tween.EASE_IN_OUT, 0.0)
		tween.interpolate_property(sprite, "position", there, sprite.position, d, Tween.TRANS_SINE, Tween.EASE_IN_OUT, d)
		sprite.add_child(tween)
		tween.start()
		if i == 0:
			first_sprite = sprite

func _process(_delta):
	frame += 1
	# How far the first sprite went, summed per frame: shows the tweens really run.
	travelled += first_sprite.position.distance_to(first_at)
	first_at = first_sprite.position
	if frame == WARMUP:
		start_usec = OS.get_ticks_usec()
		travelled = 0.0
	elif frame == WARMUP + FRAMES:
		var per_frame = float(OS.get_ticks_usec() - start_usec) / FRAMES
		print("PEER_FRAME_US %.1f %.1f" % [per_frame, travelled])
		get_tree().quit()
EOF

peer_frame() {
    taskset -c "$core" godot3-server --path "$project" --audio-driver Dummy --fixed-fps 60 2>&1 |
        awk '/^PEER_FRAME_US/ && $3 > 0 { print $2; found = 1 } END { if (!found) exit 1 }'
}
ours_frame() {
    taskset -c "$core" "$ours_bin" --benchmark_filter='BM_Frame5000EasedSprites' --benchmark_format=csv 2>/dev/null |
        awk -F, '/BM_Frame5000EasedSprites/ { print $4 }' # real_time, in µs (the benchmark's unit)
}

echo "godot3-server $(godot3-server --version 2>/dev/null | head -1), $frames frames per peer run, core $core"
printf '%-5s %12s %12s %8s\n' run "ours (us)" "peer (us)" ratio
for ((r = 1; r <= runs; ++r)); do
    ours=$(ours_frame)
    peer=$(peer_frame) || { echo "peer_engine_bench: the peer run printed no figure, or its sprites did not move" >&2; exit 1; }
    printf '%-5s %12.1f %12.1f %7.1fx\n' "$r" "$ours" "$peer" "$(echo "$peer / $ours" | bc -l)"
done
