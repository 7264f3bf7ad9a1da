#!/usr/bin/env bash
# Start-up figures: median first-frame time and peak RSS of a bare Qt Quick window and of the
# client (signed out, and with a stored session), offscreen and under Xvfb.
# Usage: bench/startup.sh [build dir] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-7}
probe=$build/bench/startup_bench
[ -x "$probe" ] || { echo "build the startup_bench target first"; exit 1; }

if [ -z "${3:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export HOME=$work XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
  mkdir -p "$XDG_CONFIG_HOME/Mirelune" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi

stored_session() { QT_QPA_PLATFORM=offscreen "$probe" prepare-session; }
signed_out() { rm -f "$XDG_CONFIG_HOME/Mirelune/Mirelune.ini"; }

once() { # platform mode setup: prints "<ms> <peak RSS KiB>"
  local launched shown kib
  $3
  launched=$(date +%s%3N)
  read -r _ shown kib < <(QT_QPA_PLATFORM=$1 "$probe" "$2" 2>/dev/null)
  echo "$((shown - launched)) $kib"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

run_all() {
  local platform=$1 t r
  local bare_t=() bare_r=() out_t=() out_r=() in_t=() in_r=()
  # The three starts take turns, so a change in the machine's load touches all of them alike.
  for _ in $(seq 1 "$runs"); do
    read -r t r < <(once "$platform" bare signed_out); bare_t+=("$t"); bare_r+=("$r")
    read -r t r < <(once "$platform" app signed_out); out_t+=("$t"); out_r+=("$r")
    read -r t r < <(once "$platform" app stored_session); in_t+=("$t"); in_r+=("$r")
  done
  local bare_ms bare_rss out_ms out_rss in_ms in_rss
  bare_ms=$(printf '%s\n' "${bare_t[@]}" | median); bare_rss=$(printf '%s\n' "${bare_r[@]}" | median)
  out_ms=$(printf '%s\n' "${out_t[@]}" | median); out_rss=$(printf '%s\n' "${out_r[@]}" | median)
  in_ms=$(printf '%s\n' "${in_t[@]}" | median); in_rss=$(printf '%s\n' "${in_r[@]}" | median)
  printf '| %-9s | bare %6.1f ms, %6d KiB | signed out %6.1f ms (%.2fx), %6d KiB | stored session %6.1f ms (%.2fx), %6d KiB |\n' \
    "$platform" "$bare_ms" "$bare_rss" "$out_ms" "$(awk "BEGIN{print $out_ms/$bare_ms}")" "$out_rss" \
    "$in_ms" "$(awk "BEGIN{print $in_ms/$bare_ms}")" "$in_rss"
}

case "${3:-}" in
  --offscreen) run_all offscreen ;;
  --xcb) run_all xcb ;;
  *)
    dbus-run-session -- bash -c '
      eval "$(printf bench | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
      "$0" "$1" "$2" --offscreen
      xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$1" "$2" --xcb
    ' "$0" "$build" "$runs" 2> >(grep -v "fd limit" >&2)
    ;;
esac
