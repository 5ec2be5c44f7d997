#!/usr/bin/env bash
# Builds the window tests with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs them, then plays a short scripted session under LeakSanitizer.
# Fails on any sanitizer report.
# Usage: scripts/sanitize.sh [source dir] [build dir]
#   (build dir: default build-asan in KOLBRIX_BUILD_DIR, else in the checkout)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
src="$(cd "${1:-$root}" && pwd)"
build="${2:-${KOLBRIX_BUILD_DIR:-$root}/build-asan}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
jobs="$(nproc)"
started=$SECONDS

say() { echo "sanitize: $*"; }
fail() {
  say "FAILED - $*"
  exit 1
}
# A sanitizer report in a log, whatever the exit status said.
reported() {
  grep -Eq 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer' "$1"
}

flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
# -O1 keeps the instrumented tests quick without losing useful stacks.
cmake -S "$src" -B "$build" \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags -O1" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DBUILD_TESTING=ON -DKOLBRIX_BENCH=OFF >"$build/sanitize-configure.log" 2>&1 \
  || { cat "$build/sanitize-configure.log"; fail "configure"; }

# The generators that run during the build are instrumented too; their
# leaks at exit are no concern of a build step.
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  QT_QPA_PLATFORM=offscreen \
  cmake --build "$build" -j"$jobs" --target test_stress test_window test_cards \
  >"$build/sanitize-build.log" 2>&1 \
  || { tail -n 60 "$build/sanitize-build.log"; fail "build (log: $build/sanitize-build.log)"; }
say "built in $((SECONDS - started)) s"

export QT_QPA_PLATFORM=offscreen
export QT_ASSUME_STDERR_HAS_CONSOLE=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# run <name> <log> <command...>: a sanitizer report or a failed test fails.
run() {
  local name="$1" log="$2"
  shift 2
  local t0=$SECONDS status=0
  "$@" >"$log" 2>&1 || status=$?
  if reported "$log"; then
    grep -E -A40 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log" | head -n 80
    fail "$name: sanitizer report (log: $log)"
  fi
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log"
    fail "$name: exit status $status (log: $log)"
  fi
  say "$name clean ($((SECONDS - t0)) s)"
}

# Qt keeps caches for the life of the program that LeakSanitizer cannot tell
# from leaks over a whole test program; leaks are left to the session below.
export ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:detect_stack_use_after_return=1
run "ASan+UBSan test_stress" "$build/sanitize-stress.log" "$build/bin/test_stress"
run "ASan+UBSan test_window" "$build/sanitize-window.log" "$build/bin/test_window"
run "ASan+UBSan test_cards" "$build/sanitize-cards.log" "$build/bin/test_cards"

# A short session with the real card deck: start, pulls with wins, replay,
# quit and close. Only leaks inside the system libraries are suppressed.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
# (Quoted for the sanitizers' own parser: the checkout's path may hold a space.)
export LSAN_OPTIONS="suppressions='$src/tests/lsan.supp':print_suppressions=1"
run "LeakSanitizer session" "$build/sanitize-leaks.log" \
  "$build/bin/test_stress" --gtest_filter='Session.*'
# LeakSanitizer lists the rules that matched: "  count  bytes  rule".
suppressed="$(sed -n '/^Suppressions used:/,/^---/p' "$build/sanitize-leaks.log" \
  | grep -Ec '^ +[0-9]+ +[0-9]+ ' || true)"

say "OK - ASan+UBSan clean on test_stress, test_window and test_cards, no leak of ours in the" \
  "session ($suppressed library leak rules matched), $((SECONDS - started)) s in all"
