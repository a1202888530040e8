#!/usr/bin/env bash
# Stands in for zorvik in the batch tests: notes the row it flies in FLIGHTS_LOG, holds the row
# HOLD_ROW until HOLD_DIR/go exists (saying so with HOLD_DIR/started), fails the row FAIL_ROW,
# and otherwise runs REAL_ZORVIK with the same options.
row="$(basename "$PWD")"
row="${row#.}"
row="${row%.partial}"
echo "$row" >> "$FLIGHTS_LOG"
if [ "$row" = "${HOLD_ROW:-}" ] && [ ! -e "$HOLD_DIR/go" ]; then
  touch "$HOLD_DIR/started"
  for _ in $(seq 1200); do
    [ -e "$HOLD_DIR/go" ] && break
    sleep 0.1
  done
fi
if [ "$row" = "${FAIL_ROW:-}" ]; then
  echo "failing on purpose" >&2
  exit 3
fi
exec "$REAL_ZORVIK" "$@"
