#!/usr/bin/env bash
# Fails when any secret the client tests used shows up in what the client printed during the run.
set -u
log=${MIRELUNE_CONSOLE_LOG:-}
if [ -z "$log" ] || [ ! -f "$log" ]; then
  echo "no console log (set MIRELUNE_CONSOLE_LOG and run the suite first)"; exit 77
fi
secrets=(
  "Secr3tPassw0rd" "N3wSecr3tPass" "739164"
  "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9"  # the header of every test token
  "eyJhbGciOiJIUzI1NiJ9"                  # the header of the reference server's tokens
)
if [ -f "$(dirname "$0")/secrets.txt" ]; then
  while IFS= read -r s; do [ -n "$s" ] && secrets+=("$s"); done < "$(dirname "$0")/secrets.txt"
fi
found=0
for s in "${secrets[@]}"; do
  if grep -qF -- "$s" "$log"; then
    grep -nF -- "$s" "$log" | head -3
    echo "secret printed: $s"; found=1
  fi
done
lines=$(wc -l < "$log")
[ $found -eq 0 ] && echo "checked $lines console lines: no secret"
exit $found
