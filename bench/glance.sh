#!/bin/sh
# bench/glance.sh: the one current picture of Veltra against clingo, as a
# markdown table ready for bench/README.md: every family of families.sh (its
# grounding rows against clingo --mode=gringo) and every family of hard.sh at
# its reference size, headed by the date, the processor, the load at the start
# and at the end, and the command that reproduces it. The table goes to
# standard output; the two scripts' own rows, as they come, to standard error.
#
# usage: bench/glance.sh [VELTRA] [FAMILY...]
#   VELTRA  the binary (default: build/veltra; use a Release build)
#   FAMILY  run only the families whose names start with one of these words
# Environment: CLINGO (default: clingo), LIMIT (seconds per run, default 120),
# SCALE (size factor, 1 by default: a quick look at SCALE=0.05 LIMIT=10),
# VELTRA_OPTIONS (extra options of every Veltra run), KEEP=1 keeps the inputs.
set -u

BENCH=$(dirname "$0")

. "$BENCH/timing.sh"
family_arguments "$@"

need_veltra "$VELTRA"
find_clingo
need_time
scratch_dir glance
# One measure of the wrappers for both scripts, so that their rows take the
# same cost from every wall time.
wrap_us
export CLINGO LIMIT SCALE WRAP_US
[ "${KEEP:-0}" = 1 ] && export KEEP

started=$(date '+%-d %b %Y, %H:%M %Z')
load_start=$(uptime | sed 's/.*load average: *//')
: >"$DIR/rows"
for script in families.sh hard.sh; do
    # The scripts print MISMATCH lines after the rows whose verdicts differ.
    # shellcheck disable=SC2086
    ROWS=$DIR/rows REFERENCE=1 BEFORE='' sh "$BENCH/$script" "$VELTRA" $ONLY | tee -a "$DIR/log" >&2
done
load_end=$(uptime | sed 's/.*load average: *//')

# The command that reproduces the table: the settings that differ from the
# defaults, then the script and the binary.
command="LIMIT=$LIMIT"
[ "$SCALE" = 1 ] || command="$command SCALE=$SCALE"
[ -z "${VELTRA_OPTIONS:-}" ] || command="$command VELTRA_OPTIONS='$VELTRA_OPTIONS'"
[ "$CLINGO" = clingo ] || [ -z "$CLINGO" ] || command="$command CLINGO=$CLINGO"
command="$command bench/glance.sh $VELTRA${ONLY:+ $ONLY}"
processor=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1)
commit=$(git -C "$BENCH" rev-parse --short HEAD 2>/dev/null || echo unknown)
git -C "$BENCH" diff --quiet HEAD -- . 2>/dev/null || commit="$commit (scripts changed since)"
peer=$( [ -n "$CLINGO" ] && "$CLINGO" --version 2>/dev/null | head -n 1)

echo "Measured $started on ${processor:-an unknown processor} ($(nproc) processors), load average"
echo "(1, 5, 15 min) $load_start at the start and $load_end at the end; ${peer:-no clingo};"
echo "scripts of commit $commit. Reproduce: \`$command\`"
echo
echo "| family | size | Veltra s | clingo s | time × | Veltra peak MB | clingo peak MB | memory × | asked: found |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---|"
# The search rows first, the grounding rows after them. Found is one figure
# when both found the same; otherwise "Veltra / clingo".
for part in search ground; do
    while IFS='	' read -r family size asked v_time v_kb c_time c_kb v_found c_found; do
        case $asked in ground*) [ $part = ground ] || continue ;; *) [ $part = search ] || continue ;; esac
        found=$v_found
        [ "$v_found" = "$c_found" ] || [ "$c_found" = - ] || found="$v_found / $c_found"
        case $found in -) found= ;; *) found=": $found" ;; esac
        printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s%s |\n' "$family" "$size" "$v_time" "$c_time" \
            "$(ratio "$v_time" "$c_time")" "$(mb "$v_kb")" "$(mb "$c_kb")" "$(ratio "$v_kb" "$c_kb")" \
            "$asked" "$found"
    done <"$DIR/rows"
done
echo
echo "Wall times of the process alone, in seconds (median of five runs for runs under a second);"
echo "\`>$LIMIT\`: reached the time limit; \`!N\`: ended with status N. Peak memory: the largest"
echo "resident set. Ratios are Veltra / clingo: below 1, Veltra is faster or smaller."
grep '^MISMATCH' "$DIR/log" | sed 's/^/- /'
