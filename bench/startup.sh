#!/usr/bin/env bash
# Start-up time and memory of a shell program on a virtual display.
#
#   bench/startup.sh [options] PROGRAM [PROGRAM ARGS...]
#
# PROGRAM is a built `kwondorit` or `sash_e2e_app` (give the latter `--url ADDRESS`, e.g.
# `--url index.html` for the built-in page). Nothing is built here. Each run starts the program,
# measures the wall time from just before the start until its first top-level window is mapped,
# waits for the page to settle, reads the peak resident memory (VmHWM) of the program and of
# every process it started (the WebKit web and network processes), then stops it.
#
# Options:
#   -n RUNS      measured runs (default 10)
#   -w WARMUP    runs before those, not counted (default 1): the first start after boot or a
#                fresh build also pays for loading files into the page cache
#   -s SECONDS   wait after mapping before memory is read (default 2)
#   -t TITLE     find the window by its title (a regular expression) instead of by the program's
#                process id
#   -T SECONDS   give up on a run after this long without a window (default 30)
#
# Without SASH_BENCH_DISPLAY=1 the script runs itself under `xvfb-run -a` (1920x1080x24, and
# -noreset: a server that resets when its last client leaves refuses the next start); with it
# the inherited DISPLAY is used. Needs xvfb, xdotool and procps.

set -euo pipefail

runs=10
warmup=1
settle=2
title=""
give_up=30
while getopts "n:w:s:t:T:h" option; do
  case "$option" in
    n) runs=$OPTARG ;;
    w) warmup=$OPTARG ;;
    s) settle=$OPTARG ;;
    t) title=$OPTARG ;;
    T) give_up=$OPTARG ;;
    *) sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [[ $# -lt 1 ]]; then
  echo "usage: $0 [-n RUNS] [-w WARMUP] [-s SECONDS] [-t TITLE] [-T SECONDS] PROGRAM [ARGS...]" >&2
  exit 2
fi
program=$(realpath "$1")
shift
if [[ ! -x "$program" ]]; then
  echo "not an executable: $program" >&2
  exit 2
fi

if [[ "${SASH_BENCH_DISPLAY:-}" != 1 ]]; then
  export SASH_BENCH_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" \
    "$0" -n "$runs" -w "$warmup" -s "$settle" ${title:+-t "$title"} -T "$give_up" \
    "$program" "$@"
fi
for tool in xdotool pgrep; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done

# One private home for all runs: the web view's data folders are created by the first (warm-up)
# run and reused by the measured ones, as on a user's machine.
home=$(mktemp -d /tmp/sash-startup.XXXXXX)
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

shell_pid=""
stop_shell() {
  [[ -n "$shell_pid" ]] || return 0
  # The program leads its own process group (setsid below), so the group is exactly what it
  # started.
  kill -TERM -- "-$shell_pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$shell_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL -- "-$shell_pid" 2>/dev/null || true
  wait "$shell_pid" 2>/dev/null || true
  shell_pid=""
}
cleanup() {
  stop_shell
  rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

now_ns() { date +%s%N; }

# Every process below a pid, depth first.
descendants() {
  local child
  for child in $(pgrep -P "$1" || true); do
    echo "$child"
    descendants "$child"
  done
}

# Peak resident memory of one process in KiB (0 when it is gone).
peak_kib() {
  awk '/^VmHWM:/ { print $2; found = 1 } END { if (!found) print 0 }' "/proc/$1/status" \
    2>/dev/null || echo 0
}

find_window() {
  if [[ -n "$title" ]]; then
    xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1 || true
  else
    xdotool search --onlyvisible --pid "$shell_pid" 2>/dev/null | head -n 1 || true
  fi
}

log=$(mktemp "$home/run.XXXXXX.log")
startup_ms=()
shell_kib=()
total_kib=()
children_seen=()

one_run() {
  local label=$1 started mapped window="" deadline
  shift
  started=$(now_ns)
  setsid "$program" "$@" >"$log" 2>&1 &
  shell_pid=$!
  deadline=$((started + give_up * 1000000000))
  while [[ -z "$window" ]]; do
    if ! kill -0 "$shell_pid" 2>/dev/null; then
      echo "$label: the program ended before a window appeared; its output:" >&2
      cat "$log" >&2
      exit 1
    fi
    if (($(now_ns) > deadline)); then
      echo "$label: no window after ${give_up}s; its output:" >&2
      cat "$log" >&2
      exit 1
    fi
    window=$(find_window)
    [[ -n "$window" ]] || sleep 0.005
  done
  mapped=$(now_ns)
  sleep "$settle"

  local own total count=0 pid names=()
  own=$(peak_kib "$shell_pid")
  total=$own
  for pid in $(descendants "$shell_pid"); do
    total=$((total + $(peak_kib "$pid")))
    names+=("$(cat "/proc/$pid/comm" 2>/dev/null || echo '?')")
    count=$((count + 1))
  done
  stop_shell

  local ms=$(((mapped - started) / 1000000))
  printf '%-9s mapped after %5d ms   peak RSS: shell %7d KiB, with %d child process(es) %7d KiB  [%s]\n' \
    "$label" "$ms" "$own" "$count" "$total" "${names[*]:-}"
  if [[ "$label" == run* ]]; then
    startup_ms+=("$ms")
    shell_kib+=("$own")
    total_kib+=("$total")
    children_seen+=("$count")
  fi
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
maximum() { printf '%s\n' "$@" | sort -n | tail -n 1; }
minimum() { printf '%s\n' "$@" | sort -n | head -n 1; }

echo "program: $program $*"
echo "display: $DISPLAY   cores: $(nproc)   load: $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq "$warmup"); do one_run "warmup $i" "$@"; done
for i in $(seq "$runs"); do one_run "run $i" "$@"; done

if ((runs > 0)); then
  echo "start to mapped window (ms):   median $(median "${startup_ms[@]}")  min $(minimum "${startup_ms[@]}")  max $(maximum "${startup_ms[@]}")  ($runs runs)"
  echo "peak RSS, shell (KiB):         median $(median "${shell_kib[@]}")  max $(maximum "${shell_kib[@]}")"
  echo "peak RSS, shell + children:    median $(median "${total_kib[@]}")  max $(maximum "${total_kib[@]}")"
fi
