#!/usr/bin/env bash
# Start-up figures: the floor (Qt Quick alone showing a line of Chinese text) and the client's two
# starts (signed out; with a stored session), each ended at its first frame, offscreen and under
# Xvfb. Prints medians of wall time, CPU time and peak RSS, the client's as ratios to the floor,
# and the machine's load. With INSTRUCTIONS=1 it also counts each start's instructions offscreen
# (callgrind, one run each), which a busy machine does not disturb, and the instructions of the
# two first screens' texts drawn alone (startup_texts): the least any screen showing them costs.
# Usage: bench/startup.sh [build dir] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-9}
floor=$build/bench/startup_floor
probe=$build/bench/startup_bench
[ -x "$floor" ] && [ -x "$probe" ] || { echo "build the startup_floor and startup_bench targets first"; exit 1; }

if [ -z "${3:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export HOME=$work XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run XDG_CACHE_HOME=$work/cache
  mkdir -p "$XDG_CONFIG_HOME/Mirelune" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi

stored_session() { QT_QPA_PLATFORM=offscreen "$probe" prepare-session >/dev/null; }
signed_out() { rm -f "$XDG_CONFIG_HOME/Mirelune/Mirelune.ini"; }
command_of() { case $1 in floor) echo "$floor" ;; texts-*) echo "$build/bench/startup_texts ${1#texts-}" ;; *) echo "$probe $1" ;; esac; }

once() { # platform start setup: prints "<wall ms> <CPU ms> <peak RSS KiB>"
  local launched line
  $3
  launched=$(date +%s%N)
  # shellcheck disable=SC2046
  line=$(QT_QPA_PLATFORM=$1 $(command_of "$2") 2>/dev/null | grep -m1 "^$2 ")
  awk -v l="$launched" -v s="$line" 'BEGIN { split(s, f, " "); printf "%.1f %.1f %d\n", f[2] - l / 1e6, f[3], f[4] }'
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }

run_all() {
  local platform=$1 s w c r
  declare -A wall cpu rss
  for _ in $(seq 1 "$runs"); do
    # The three starts take turns, so a change in the machine's load touches all of them alike.
    for s in floor signed-out stored; do
      case $s in
        floor) read -r w c r < <(once "$platform" floor signed_out) ;;
        signed-out) read -r w c r < <(once "$platform" app signed_out) ;;
        stored) read -r w c r < <(once "$platform" app stored_session) ;;
      esac
      wall[$s]+="$w "; cpu[$s]+="$c "; rss[$s]+="$r "
    done
  done
  declare -A mw mc mr
  for s in floor signed-out stored; do
    mw[$s]=$(tr ' ' '\n' <<<"${wall[$s]}" | grep . | median)
    mc[$s]=$(tr ' ' '\n' <<<"${cpu[$s]}" | grep . | median)
    mr[$s]=$(tr ' ' '\n' <<<"${rss[$s]}" | grep . | median)
  done
  printf '| %s | %.1f ms, %.1f ms, %.1f MiB' "$platform" "${mw[floor]}" "${mc[floor]}" "$(awk -v k="${mr[floor]}" 'BEGIN{print k/1024}')"
  for s in signed-out stored; do
    printf ' | %s, %s, %s (%.1f ms, %.1f ms, %.1f MiB)' "$(ratio "${mw[$s]}" "${mw[floor]}")" \
      "$(ratio "${mc[$s]}" "${mc[floor]}")" "$(ratio "${mr[$s]}" "${mr[floor]}")" \
      "${mw[$s]}" "${mc[$s]}" "$(awk -v k="${mr[$s]}" 'BEGIN{print k/1024}')"
  done
  printf ' |\n'
}

instructions() { # start setup: prints the instructions executed up to the first frame
  local out
  out=$(mktemp)
  $2
  # shellcheck disable=SC2046
  QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --callgrind-out-file="$out" $(command_of "$1") >/dev/null 2>&1 || true
  awk '/^summary:|^totals:/ { print $2; exit }' "$out"
  rm -f "$out"
}

count_all() {
  local f o s
  f=$(instructions floor signed_out)
  o=$(instructions app signed_out)
  s=$(instructions app stored_session)
  printf '| instructions (offscreen) | %.1f M | %s (%.1f M) | %s (%.1f M) |\n' \
    "$(awk -v x="$f" 'BEGIN{print x/1e6}')" "$(ratio "$o" "$f")" "$(awk -v x="$o" 'BEGIN{print x/1e6}')" \
    "$(ratio "$s" "$f")" "$(awk -v x="$s" 'BEGIN{print x/1e6}')"
  if [ -x "$build/bench/startup_texts" ]; then
    o=$(instructions texts-sign-in signed_out)
    s=$(instructions texts-home signed_out)
    printf '| instructions, the first screen'"'"'s texts alone | | %s (%.1f M) | %s (%.1f M) |\n' \
      "$(ratio "$o" "$f")" "$(awk -v x="$o" 'BEGIN{print x/1e6}')" "$(ratio "$s" "$f")" "$(awk -v x="$s" 'BEGIN{print x/1e6}')"
  fi
}

case "${3:-}" in
  --offscreen) run_all offscreen ;;
  --xcb) run_all xcb ;;
  --instructions) count_all ;;
  *)
    echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $runs runs each; wall, CPU, peak RSS"
    echo "| platform | floor | signed out | stored session |"
    echo "|---|---|---|---|"
    dbus-run-session -- bash -c '
      eval "$(printf bench | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
      "$0" "$1" "$2" --offscreen
      xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$1" "$2" --xcb
      if [ "${INSTRUCTIONS:-0}" = 1 ]; then "$0" "$1" "$2" --instructions; fi
    ' "$0" "$build" "$runs" 2> >(grep -v "fd limit" >&2)
    echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
    ;;
esac
