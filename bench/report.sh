#!/usr/bin/env bash
# Kolbrix benchmark report, measured where the player is: reel frames as
# their pixels reach the X server after real lever pulls, the spin sound as
# it starts at the sound server, start-up to the window's first frame and
# memory 3 s in, and the processor used while idle; each figure beside its
# floor and its aim, in one run of a few minutes on a private X server and
# sound server. Inside views (painting a frame, frames as the program paints
# them, start-up to exit after the first paint) follow for reference.
#
#   bash bench/report.sh [BUILD_DIR]      (default: build-bench in the sources)
#
# KOLBRIX_REPORT_KEEP=1 keeps the raw measurements (the folder is named at the end).
# Installs what it needs with scripts/deps.sh bench, builds the programs in
# a Release folder, and runs its own Xvfb (no window manager), PulseAudio
# (one null sink) and session bus. Times are CLOCK_MONOTONIC throughout.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-bench}")"

# A session bus of our own, as a desktop has: without one Qt forks a bus
# launcher on every start, which is noise rather than the program's cost.
if [ -z "${KOLBRIX_REPORT_BUS:-}" ]; then
  bash "$root/scripts/deps.sh" bench
  # The bus daemon complains that it may not raise its file limit: harmless.
  KOLBRIX_REPORT_BUS=1 dbus-run-session -- bash "$0" "$@" 2> >(grep --line-buffered -v 'fd limit' >&2)
  exit $?
fi

# --- Build --------------------------------------------------------------------
targets=(kolbrix minimal_window minimal_window_firstpaint kolbrix_firstpaint bench_frames
  screen_frames first_frame sound_onset wakeup_jitter)
have_cards=0
if grep -qs 'add_executable(bench_cards' "$root/bench/CMakeLists.txt" "$root/bench/cards.cmake"; then
  targets+=(bench_cards)
  have_cards=1
fi
echo "Building ${targets[*]} in $build (Release) ..." >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null
bin="$build/bin"
spin_wav="$bin/Sonrotation.wav"
win_wav="$bin/Songain.wav"

# --- Private display, sound server and runtime folder -----------------------
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "${KOLBRIX_REPORT_KEEP:-}" ]; then echo "Kept $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$work/pulse"
unset QT_QPA_PLATFORM

echo "autospawn = no" >"$work/pulse/client.conf"
HOME="$work/pulse" PULSE_CLIENTCONFIG="$work/pulse/client.conf" \
  pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
  -L "module-null-sink sink_name=kolbrix_null" \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
  >"$work/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/pulse/native" ] && break; sleep 0.05; done
[ -S "$work/pulse/native" ] || { echo "pulseaudio did not start" >&2; cat "$work/pulse.log" >&2; exit 1; }
export PULSE_SERVER="unix:$work/pulse/native" PULSE_CLIENTCONFIG="$work/pulse/client.conf"

# --- Helpers ----------------------------------------------------------------
# The measuring tools wait on events and note when they came: as root they
# run a little ahead of the programs they watch, so that their own wake-up
# on a busy machine adds less to the figures. The programs run as they are.
measure=()
[ "$(id -u)" = 0 ] && measure=(nice -n -5)
verdict() { # value aim -> "ok" or "MISSED"
  awk -v v="$1" -v a="$2" 'BEGIN { print (v != "" && v != "-" && v + 0 <= a + 0) ? "ok" : "MISSED" }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
stats() { # numbers on stdin -> "n median p95 max min" (nearest rank)
  sort -g | awk '{ v[NR] = $1 }
    END {
      if (NR == 0) { print "0 - - - -"; exit }
      m = int(NR * 0.5); if (m < NR * 0.5) m++; if (m < 1) m = 1
      p = int(NR * 0.95); if (p < NR * 0.95) p++; if (p < 1) p = 1
      printf "%d %.2f %.2f %.2f %.2f\n", NR, v[m], v[p], v[NR], v[1]
    }'
}
result() { awk -v k="$2" '$1=="result" && $2==k { print $3 }' "$1"; }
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
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"

# --- 1. Start-up and memory at the X server ----------------------------------
echo "Measuring start-up at the X server ..." >&2
timeout 600 "${measure[@]}" "$bin/first_frame" --runs 20 --warmup 2 --rss-runs 5 --rss-at 3000 \
  -- label "$bin/minimal_window" --label -- kolbrix "$bin/kolbrix" \
  >"$work/startup.txt" 2>"$work/startup.err" || { cat "$work/startup.err" >&2; exit 1; }
echo "Measuring start-up from inside (hyperfine) ..." >&2
hyperfine -N -w 2 -r 15 --export-csv "$work/inside.csv" \
  -n label "$bin/minimal_window_firstpaint --label" -n kolbrix "$bin/kolbrix_firstpaint" \
  >"$work/hyperfine.txt" 2>&1 || { cat "$work/hyperfine.txt" >&2; exit 1; }
inside() { # name -> mean ms, cpu ms (user + system); the csv holds seconds
  awk -F, -v n="$1" '$1==n { printf "%.1f %.1f\n", $2*1000, ($5+$6)*1000 }' "$work/inside.csv"
}

# --- 2. Painting a frame ------------------------------------------------------
if [ $have_cards = 1 ]; then
  echo "Measuring frame painting ..." >&2
  QT_QPA_PLATFORM=offscreen "$bin/bench_cards" --benchmark_format=csv >"$work/cards.csv" 2>"$work/cards.err" || true
fi

# --- 3. Frames as the program paints them ------------------------------------
echo "Measuring 20 spins inside the program ..." >&2
"$bin/bench_frames" --spins 20 >"$work/inside_frames.txt" 2>"$work/inside_frames.err" || true
inside_frame() { awk -v k="$1" '$1=="result" && $2==k { printf "%.2f", $3 }' "$work/inside_frames.txt"; }

# --- 4. The game played: frames and sounds where the player is, idle CPU ----
echo "Playing the game: idle, then real pulls ..." >&2
mkdir "$work/played" "$work/floor"
"${measure[@]}" "$bin/sound_onset" record "$work/played" >"$work/played.log" 2>&1 &
recorder=$!
pids+=("$recorder")
"$bin/kolbrix" >"$work/kolbrix.log" 2>&1 &
game=$!
pids+=("$game")
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Kolbrix$' | head -n1 || true)
if [ -z "$wid" ]; then
  echo "The game's window did not show:" >&2
  cat "$work/kolbrix.log" >&2
  exit 1
fi
sleep 3 # start-up, the deck and the first idle paints are not idling
idle=$(cpu_percent "$game" 10)
# The machine's own timer jitter in the same minutes, as the game runs (not
# ahead of it): the floor under the frames' lateness.
"$bin/wakeup_jitter" >"$work/jitter.txt" 2>&1 &
jitter=$!
pids+=("$jitter")
timeout 300 "${measure[@]}" "$bin/screen_frames" --pulls 20 --wins 3 --max-pulls 40 \
  >"$work/frames.txt" 2>"$work/frames.err" || { cat "$work/frames.err" >&2; exit 1; }
kill -TERM "$jitter"
wait "$jitter" || true
sleep 1
rest=$(cpu_percent "$game" 10)
kill "$game" "$recorder"
wait "$recorder" || true
echo "Playing the spin sound from a connected client (the floor) ..." >&2
timeout 120 "${measure[@]}" "$bin/sound_onset" record "$work/floor" --floor "$spin_wav" --plays 8 --gap-ms 2200 \
  >"$work/floor.log" 2>&1 || { cat "$work/floor.log" >&2; exit 1; }

# Where each sound starts: the spin sound within a second of each release,
# the win sound from the draw on; the floor's within a second of each play.
awk -v spin="$spin_wav" -v win="$win_wav" '$1 == "pull" {
    printf "spin %s %s %.0f\n", spin, $4, $4 + 1e9
    if ($8 == 1) printf "win %s %.0f %.0f\n", win, $4 + 1.7e9, $4 + 3e9
  }' "$work/frames.txt" | awk '{ $1 = $1 NR; print }' >"$work/played.ask"
"$bin/sound_onset" find "$work/played" <"$work/played.ask" >"$work/played.onsets"
awk -v spin="$spin_wav" '$1 == "trigger" { printf "floor%s %s %s %.0f\n", $3, spin, $2, $2 + 1e9 }' \
  "$work/floor/events" >"$work/floor.ask"
"$bin/sound_onset" find "$work/floor" <"$work/floor.ask" >"$work/floor.onsets"

# One line per pull: index release result box_mapped win spin_onset win_onset stream_made
awk '
  FILENAME ~ /frames.txt$/ && $1 == "pull" { n++; rel[n] = $4; res[n] = $12; map[n] = $16; win[n] = $8; next }
  FILENAME ~ /onsets$/ && $1 == "onset" { at[$2] = $3; next }
  FILENAME ~ /events$/ && $1 == "input-new" { made[++m] = $2; next }
  END {
    k = 0
    for (i = 1; i <= n; i++) {
      s = at["spin" (++k)]
      w = "none"
      if (win[i] == 1) w = at["win" (++k)]
      stream = "none"
      for (j = 1; j <= m; j++) if (made[j] >= rel[i] && made[j] < rel[i] + 1e9) { stream = made[j]; break }
      print i, rel[i], res[i], map[i], win[i], (s == "" ? "none" : s), (w == "" ? "none" : w), stream
    }
  }' "$work/frames.txt" "$work/played.onsets" "$work/played/events" >"$work/pulls.txt"
after() { # column-a column-b -> "b - a" in ms per pull, for the pulls that have both
  awk -v a="$1" -v b="$2" '$a != "none" && $b != "none" && $a > 0 && $b > 0 { printf "%.3f\n", ($b - $a) / 1e6 }' "$work/pulls.txt"
}
s_first=$(awk 'NR == 1 && $6 != "none" { printf "%.2f", ($6 - $2) / 1e6 }' "$work/pulls.txt")
read -r sl_n sl_med sl_p95 sl_max _ < <(after 2 6 | tail -n +2 | stats)
read -r f_n f_med f_p95 f_max _ < <(awk 'FILENAME ~ /ask$/ { from[$1] = $3; next }
  $1 == "onset" && $3 != "none" { printf "%.3f\n", ($3 - from[$2]) / 1e6 }' \
  "$work/floor.ask" "$work/floor.onsets" | stats)
stream_first=$(awk 'NR == 1 && $8 != "none" { printf "%.2f", ($8 - $2) / 1e6 }' "$work/pulls.txt")
read -r st_n st_med _ st_max _ < <(after 2 8 | tail -n +2 | stats)
wins=$(awk '$5 == 1' "$work/pulls.txt" | wc -l)
# The result's pixels against the win sound's start, for each win.
win_gap=$(awk '$5 == 1 && $7 != "none" { printf "%.3f\n", ($7 - $3) / 1e6 }' "$work/pulls.txt")
before_sound=$(printf '%s\n' "$win_gap" | awk 'NF && $1 > 0' | wc -l)
sound_seen=$(printf '%s\n' "$win_gap" | awk 'NF' | wc -l)

# --- Report -----------------------------------------------------------------
rev="$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)"
cpu_model="$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
F="$work/frames.txt"
S="$work/startup.txt"
fr_med=$(result "$F" frames.median); fr_max=$(result "$F" frames.max); fr_p95=$(result "$F" frames.p95)
fr_n=$(result "$F" frames.n); pulls=$(result "$F" pulls)
before_box=$(result "$F" result_before_box); before_paint=$(result "$F" result_before_box_paint)
k_frame=$(result "$S" kolbrix.frame.median); l_frame=$(result "$S" label.frame.median)
k_rss=$(result "$S" kolbrix.rss.median); l_rss=$(result "$S" label.rss.median)
t_ratio=$(ratio "$k_frame" "$l_frame"); m_ratio=$(ratio "$k_rss" "$l_rss")
first_over=$(awk -v a="$s_first" -v f="$f_med" 'BEGIN { if (a == "" || f == "-") print "-"; else printf "%.1f", a - f }')
later_over=$(awk -v a="$sl_max" -v f="$f_med" 'BEGIN { if (a == "-" || f == "-") print "-"; else printf "%.1f", a - f }')
always() { # count of total -> verdict
  if [ "$2" -gt 0 ] && [ "$1" = "$2" ]; then echo ok; else echo MISSED; fi
}

echo
echo "Kolbrix benchmark report  $(date -u '+%Y-%m-%d %H:%M UTC')  revision $rev"
echo "Machine: $(nproc) x $cpu_model"
echo "Load average before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"
if awk -v l="${load_before%% *}" -v n="$(nproc)" 'BEGIN { exit !(l > n / 2) }'; then
  echo "WARNING: the machine was busy; timings below weigh its load, not only the program."
fi
echo "Display: Xvfb $DISPLAY, no window manager; sound: PulseAudio, one null sink; build: $build (Release)"
echo
echo "Where the player is                     player's figure          floor            aim          verdict"
row() { printf "%-39s %-24s %-16s %-12s %s\n" "$@"; }
J="$work/jitter.txt"
row "frame lateness at the X server, median" "$fr_med ms" "$(result "$J" wake.median) ms" "<= 2 ms" "$(verdict "$fr_med" 2)"
row "frame lateness at the X server, worst" "$fr_max ms" "$(result "$J" wake.max) ms" "<= 10 ms" "$(verdict "$fr_max" 10)"
row "result on screen before message opens" "$before_box of $wins wins" "-" "always" "$(always "$before_box" "$wins")"
row "result on screen before win sound" "$before_sound of $sound_seen wins" "-" "always" "$(always "$before_sound" "$sound_seen")"
row "spin sound at the server, first pull" "${s_first:--} ms" "$f_med ms" "floor+15 ms" "$(verdict "$first_over" 15) (+$first_over ms)"
row "spin sound, later pulls, worst" "$sl_max ms (med $sl_med)" "$f_max ms worst" "floor+15 ms" "$(verdict "$later_over" 15) (+$later_over ms)"
row "start-up to first frame, median" "$k_frame ms" "$l_frame ms" "<= 1.3x" "$(verdict "$t_ratio" 1.3) (${t_ratio}x)"
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
row "resident memory 3 s after start" "$(mib "$k_rss")" "$(mib "$l_rss")" "<= 1.5x" "$(verdict "$m_ratio" 1.5) (${m_ratio}x)"
row "processor while idle" "$idle %" "-" "< 1 %" "$(verdict "$idle" 0.99)"
echo

echo "1. Reel frames at the X server ($bin/screen_frames)"
echo "   $pulls real pulls (XTEST press, 80 ms, release) of $bin/kolbrix, $wins ending in a win"
echo "   message, read for 0.6 s and closed with Return. A frame is on screen when DAMAGE"
echo "   has reported all four card places repainted; frame N is due N x 150 ms after the"
echo "   release was written to the server. Aimed pulls: $(result "$F" aimed) (released on a moment"
echo "   whose draw wins), of which $(result "$F" aimed_wins) won."
printf "   %-44s %8s %8s %8s %6s\n" "lateness, ms" median p95 worst n
srow() { printf "   %-44s %8s %8s %8s %6s\n" "$1" "$(result "$F" "$2.median")" "$(result "$F" "$2.p95")" "$(result "$F" "$2.max")" "$(result "$F" "$2.n")"; }
srow "all frames (1-12)" frames
srow "  frames 1-11" frames_1_11
srow "  frame 12 with the result, no win" last_loss
srow "  frame 12 with the result, win" last_win
srow "  the server's own stamps (whole ms)" frames_server_stamp
echo "   result on screen before the message window was mapped: $before_box of $wins;"
echo "   before the message's first paint: $before_paint of $wins"
if [ -n "$win_gap" ]; then
  echo "   win sound's start after the result's pixels, ms: $(printf '%s\n' "$win_gap" | awk 'NF' | tr '\n' ' ')"
fi
awk '$1 == "check" { sub(/^check /, ""); print "   check: " $0 }' "$F"
echo "   Floor: a bare thread waking every millisecond beside the game, in the same minutes"
echo "   (wakeup_jitter): late by median $(result "$J" wake.median), p95 $(result "$J" wake.p95)," \
  "worst $(result "$J" wake.max) ms over $(result "$J" wake.n) wake-ups."
echo

echo "2. The spin sound at the sound server ($bin/sound_onset)"
echo "   The null sink's monitor recorded on the monotonic clock; a sound starts where the"
echo "   recording matches the file's first 60 ms. Floor: a client connected from the start,"
echo "   the file in memory, one new stream per play (40 ms buffer), played 8 times."
printf "   %-44s %8s %8s %8s %6s\n" "after the release (floor: the play call), ms" median p95 worst n
printf "   %-44s %8s %8s %8s %6s\n" "first pull" "${s_first:--}" "" "" 1
printf "   %-44s %8s %8s %8s %6s\n" "later pulls" "$sl_med" "$sl_p95" "$sl_max" "$sl_n"
printf "   %-44s %8s %8s %8s %6s\n" "floor" "$f_med" "$f_p95" "$f_max" "$f_n"
printf "   %-44s %8s %8s %8s %6s\n" "the game's stream made, first pull" "${stream_first:--}" "" "" 1
printf "   %-44s %8s %8s %8s %6s\n" "the game's stream made, later pulls" "$st_med" "" "$st_max" "$st_n"
echo "   clock: $(tr '\n' ' ' <"$work/played/clock")"
echo

echo "3. Start-up to the first frame at the X server, and memory ($bin/first_frame)"
echo "   exec to the window's first whole frame reported by DAMAGE; 20 runs each, taken in"
echo "   turn; resident memory (VmRSS) 3 s after exec, median of 5 runs."
printf "   %-24s %8s %8s %8s %8s %8s %10s %10s\n" "ms / KiB" "median" mean min max "to map" "RSS" "anonymous"
for p in kolbrix label; do
  printf "   %-24s %8s %8s %8s %8s %8s %10s %10s\n" "$([ $p = label ] && echo 'minimal_window --label' || echo kolbrix)" \
    "$(result "$S" $p.frame.median)" "$(result "$S" $p.frame.mean)" "$(result "$S" $p.frame.min)" \
    "$(result "$S" $p.frame.max)" "$(result "$S" $p.map.median)" "$(result "$S" $p.rss.median)" \
    "$(result "$S" $p.anon.median)"
done
read -r ki_mean ki_cpu < <(inside kolbrix) || true
read -r li_mean li_cpu < <(inside label) || true
echo "   From inside, exec to exit after the first paint (hyperfine -N -w 2 -r 15, *_firstpaint):"
echo "   kolbrix $ki_mean ms (CPU $ki_cpu ms), label window $li_mean ms (CPU $li_cpu ms): $(ratio "$ki_mean" "$li_mean")x, CPU $(ratio "$ki_cpu" "$li_cpu")x"
echo

echo "4. Processor used by $bin/kolbrix (/proc/PID/stat utime+stime)"
printf "   %-52s %6s %% of one core\n" "idle, before the first pull (10 s, idle timer only)" "$idle"
printf "   %-52s %6s %% of one core\n" "at rest, after the pulls (10 s, no timer)" "$rest"
echo

echo "5. Inside the program, for reference"
if [ $have_cards = 1 ] && [ -s "$work/cards.csv" ]; then
  echo "   Painting one frame (four cards) from the face cache, against a plain blit (bench_cards):"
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
  echo "   bench_cards: not built or failed"
fi
if [ -s "$work/inside_frames.txt" ] && grep -q '^result' "$work/inside_frames.txt"; then
  echo "   Frames as the program paints them, bench_frames --spins 20, lateness ms:"
  echo "   painted median $(inside_frame painted.median), p95 $(inside_frame painted.p95), worst $(inside_frame painted.max);" \
    "card layer on screen median $(inside_frame screen.median), worst $(inside_frame screen.max)"
else
  echo "   bench_frames: failed ($(head -c 200 "$work/inside_frames.err"))"
fi
