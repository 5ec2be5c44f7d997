#!/usr/bin/env bash
# Kolbrix benchmark report: start-up against a bare Qt window, painting a
# frame against a plain blit, reel frames against their schedule, and the
# processor used while idle and at rest. One run, about three minutes once
# the build is up to date.
#
#   bash bench/report.sh [BUILD_DIR]      (default: build-bench in the sources)
#
# Needs the Debian packages hyperfine, xvfb, xdotool and libbenchmark-dev;
# uses dbus-daemon and pulseaudio when present, so the program meets a
# session bus and a sound server as on a desktop.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-bench}")"

# A session bus of our own, as a desktop has: without one Qt forks a bus
# launcher on every start, which is noise rather than the program's cost.
if [ -z "${KOLBRIX_REPORT_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
  # The bus daemon complains that it may not raise its file limit: harmless.
  KOLBRIX_REPORT_BUS=1 dbus-run-session -- bash "$0" "$@" 2> >(grep --line-buffered -v 'fd limit' >&2)
  exit $?
fi

missing=()
for tool in hyperfine:hyperfine Xvfb:xvfb xdotool:xdotool cmake:cmake; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Missing tools; install the Debian packages: ${missing[*]}" >&2
  exit 1
fi

# --- Build --------------------------------------------------------------------
targets=(kolbrix kolbrix_firstpaint minimal_window peak_rss bench_frames)
have_cards=0
if [ -f "$root/bench/cards.cmake" ] && grep -q 'bench_cards' "$root/bench/cards.cmake"; then
  targets+=(bench_cards)
  have_cards=1
fi
echo "Building ${targets[*]} in $build (Release) ..." >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
for t in "${targets[@]}"; do
  cmake --build "$build" -j"$(nproc)" --target "$t" >/dev/null
done
bin="$build/bin"

# --- Private display, sound server and runtime folder -----------------------
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

sound="none (sounds play nothing)"
if command -v pulseaudio >/dev/null; then
  mkdir -p "$work/pulse"
  HOME="$work/pulse" pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
    -L module-null-sink -L "module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
    >"$work/pulse.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -S "$work/pulse/native" ] && break; sleep 0.05; done
  if [ -S "$work/pulse/native" ]; then
    export PULSE_SERVER="unix:$work/pulse/native"
    sound="pulseaudio, null sink"
  fi
fi

# --- Helpers ----------------------------------------------------------------
verdict() { # value aim -> "ok" or "OVER"
  awk -v v="$1" -v a="$2" 'BEGIN { print (v != "" && v <= a) ? "ok" : "OVER" }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
median_rss() { # program args... -> median peak RSS in KiB over 10 runs
  "$bin/peak_rss" 10 "$@" | awk '/^median/ { print $2 }'
}
cpu_ticks() { # pid -> utime + stime of the whole process, in clock ticks
  # Fields after the command name, which may hold spaces: utime is the 14th
  # field of the line, the 12th after the closing parenthesis.
  sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}
cpu_percent() { # pid seconds -> percent of one core over that window
  local before after
  before=$(cpu_ticks "$1")
  sleep "$2"
  after=$(cpu_ticks "$1")
  awk -v d="$((after - before))" -v hz="$(getconf CLK_TCK)" -v s="$2" \
    'BEGIN { printf "%.2f", 100 * d / hz / s }'
}

# --- 1. Start-up --------------------------------------------------------------
echo "Measuring start-up ..." >&2
hyperfine -N -w 3 -r 30 --export-csv "$work/startup.csv" \
  -n minimal "$bin/minimal_window" -n label "$bin/minimal_window --label" \
  -n kolbrix "$bin/kolbrix_firstpaint" >"$work/hyperfine.txt" 2>&1 \
  || { cat "$work/hyperfine.txt" >&2; exit 1; }
startup() { # name -> mean median min cpu (ms); the csv holds seconds
  awk -F, -v n="$1" '$1==n { printf "%.1f %.1f %.1f %.1f\n", $2*1000, $4*1000, $7*1000, ($5+$6)*1000 }' "$work/startup.csv"
}
read -r m_mean m_median m_min m_cpu < <(startup minimal)
read -r l_mean l_median l_min l_cpu < <(startup label)
read -r k_mean k_median k_min k_cpu < <(startup kolbrix)
m_rss=$(median_rss "$bin/minimal_window")
l_rss=$(median_rss "$bin/minimal_window" --label)
k_rss=$(median_rss "$bin/kolbrix_firstpaint")
# The same programs left running 2 s past their first paint: the game has
# then read its deck and painted its first idle reels.
export KOLBRIX_BENCH_RUN_MS=2000
m_rss2=$("$bin/peak_rss" 3 "$bin/minimal_window" | awk '/^median/ { print $2 }')
l_rss2=$("$bin/peak_rss" 3 "$bin/minimal_window" --label | awk '/^median/ { print $2 }')
k_rss2=$("$bin/peak_rss" 3 "$bin/kolbrix_firstpaint" | awk '/^median/ { print $2 }')
unset KOLBRIX_BENCH_RUN_MS

# --- 2. Painting a frame ------------------------------------------------------
if [ $have_cards = 1 ]; then
  echo "Measuring frame painting ..." >&2
  QT_QPA_PLATFORM=offscreen "$bin/bench_cards" --benchmark_format=csv >"$work/cards.csv" 2>"$work/cards.err"
fi

# --- 3. Reel frames against their schedule ----------------------------------
echo "Measuring 20 spins ..." >&2
"$bin/bench_frames" --spins 20 >"$work/frames.txt" 2>"$work/frames.err" \
  || { cat "$work/frames.err" >&2; exit 1; }
frame() { awk -v k="$1" '$1=="result" && $2==k { printf "%.2f", $3 }' "$work/frames.txt"; }

# --- 4. Processor while idle and at rest -------------------------------------
echo "Measuring idle and resting CPU ..." >&2
"$bin/kolbrix" >"$work/kolbrix.log" 2>&1 &
game=$!
pids+=("$game")
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Kolbrix$' | head -n1 || true)
if [ -z "$wid" ]; then
  echo "The game's window did not show:" >&2
  cat "$work/kolbrix.log" >&2
  exit 1
fi
sleep 2 # start-up, the deck and the first idle paints are not idling
idle=$(cpu_percent "$game" 10)
# Ok (panel 208,38 + button 120,368, 75 x 25), then the lever (720,0, 90 wide).
xdotool mousemove --window "$wid" 365 418 click 1
sleep 0.5
before_spin=$(cpu_ticks "$game")
xdotool mousemove --window "$wid" 765 256 mousedown 1
sleep 0.1
xdotool mouseup 1
sleep 2.5
spin_ticks=$(($(cpu_ticks "$game") - before_spin))
# A win opens a message box; close it as a player would.
for w in $(xdotool search --onlyvisible --name '^Kolbrix$'); do
  if [ "$w" != "$wid" ]; then
    xdotool windowfocus --sync "$w" key Return || true
  fi
done
sleep 1
rest=$(cpu_percent "$game" 10)
kill "$game" 2>/dev/null || true

# --- Report -----------------------------------------------------------------
rev="$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)"
cpu_model="$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
echo
echo "Kolbrix benchmark report  $(date -u '+%Y-%m-%d %H:%M UTC')  revision $rev"
echo "Machine: $(nproc) x $cpu_model; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Display: Xvfb $DISPLAY; sound: $sound; build: $build (Release)"
echo
echo "1. Start-up to the first shown window"
echo "   A run ends once its window's first paint has reached the X server (a"
echo "   round trip after the paint), with no teardown (bench/firstpaint.cpp);"
echo "   time is exec to exit. hyperfine -N -w 3 -r 30; CPU is user + system."
echo "   Peak RSS: median of 10 runs (wait4); after 2 s: ended 2 s past the paint."
row() { printf "   %-22s %8s %8s %8s %8s %10s %10s\n" "$@"; }
row program "mean ms" median min "CPU ms" "peak KiB" "after 2 s"
row minimal_window "$m_mean" "$m_median" "$m_min" "$m_cpu" "$m_rss" "$m_rss2"
row kolbrix "$k_mean" "$k_median" "$k_min" "$k_cpu" "$k_rss" "$k_rss2"
t_ratio=$(ratio "$k_mean" "$m_mean")
r_ratio=$(ratio "$k_rss" "$m_rss")
row "kolbrix/minimal" "${t_ratio}x" "$(ratio "$k_median" "$m_median")x" "$(ratio "$k_min" "$m_min")x" \
  "$(ratio "$k_cpu" "$m_cpu")x" "${r_ratio}x" "$(ratio "$k_rss2" "$m_rss2")x"
echo "   aim: time within 1.3x -> $(verdict "$t_ratio" 1.3) (mean);  peak memory within 1.5x -> $(verdict "$r_ratio" 1.5)"
echo "   For reference, the bare window with one label (text makes Qt load the"
echo "   font configuration, which any window with text pays):"
row "minimal_window --label" "$l_mean" "$l_median" "$l_min" "$l_cpu" "$l_rss" "$l_rss2"
row "kolbrix/label" "$(ratio "$k_mean" "$l_mean")x" "$(ratio "$k_median" "$l_median")x" "$(ratio "$k_min" "$l_min")x" \
  "$(ratio "$k_cpu" "$l_cpu")x" "$(ratio "$k_rss" "$l_rss")x" "$(ratio "$k_rss2" "$l_rss2")x"
echo

echo "2. Painting one frame (four cards) from the face cache, against a plain blit"
if [ $have_cards = 1 ] && [ -s "$work/cards.csv" ]; then
  echo "   QT_QPA_PLATFORM=offscreen $bin/bench_cards"
  awk -F, '
    /^name,/ { started = 1; next }
    started && NF > 4 {
      gsub(/"/, "", $1)
      printf "   %-32s %10.2f %s/frame  (cpu %.2f)\n", $1, $3, $5, $4
      t[$1] = $3
    }
    END {
      for (n in t) if (n ~ /^BM_PaintFrameFromCache/) {
        b = n; sub(/^BM_PaintFrameFromCache/, "BM_BlitFrame", b)
        if (b in t) printf "   %-32s %10.2fx  (%s)\n", "paint / blit", t[n] / t[b], n
      }
    }' "$work/cards.csv"
else
  echo "   bench_cards is not built yet (bench/cards.cmake)"
fi
echo

echo "3. Reel frames against their schedule: frame N due N x 150 ms after the pull"
echo "   $bin/bench_frames --spins 20   (real timers, deck and event loop on Xvfb)"
printf "   %-40s %8s %8s %8s\n" "lateness, ms" median p95 max
printf "   %-40s %8s %8s %8s\n" "frame painted, all 240 frames" "$(frame painted.median)" "$(frame painted.p95)" "$(frame painted.max)"
printf "   %-40s %8s %8s %8s\n" "  first spin (faces made on the way)" "$(frame painted_cold.median)" "$(frame painted_cold.p95)" "$(frame painted_cold.max)"
printf "   %-40s %8s %8s %8s\n" "  spins 2-20" "$(frame painted_warm.median)" "$(frame painted_warm.p95)" "$(frame painted_warm.max)"
printf "   %-40s %8s %8s %8s\n" "frame on screen (card layer painted)" "$(frame screen.median)" "$(frame screen.p95)" "$(frame screen.max)"
printf "   %-40s %8s %8s %8s\n" "time to paint a frame's four cards" "$(frame work.median)" "$(frame work.p95)" "$(frame work.max)"
echo "   aim: every frame within 10 ms -> $(verdict "$(frame painted.max)" 10);  median within 2 ms -> $(verdict "$(frame painted.median)" 2)"
echo

echo "4. Processor used by $bin/kolbrix on Xvfb (/proc/PID/stat utime+stime)"
printf "   %-52s %6s %% of one core\n" "idle, before the first pull (10 s, idle timer only)" "$idle"
printf "   %-52s %6s %% of one core\n" "at rest, after a spin (10 s, no timer)" "$rest"
printf "   %-52s %6s ticks (shows the pull happened)\n" "during the spin (2.5 s)" "$spin_ticks"
echo "   aim: under 1 % -> idle $(verdict "$idle" 1), at rest $(verdict "$rest" 1)"
