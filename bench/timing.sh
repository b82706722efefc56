# bench/timing.sh: what the benchmark scripts share besides their workloads,
# sourced by each: the checks of the binaries, the scratch directory, the
# timing loop and the formats of its figures.

# family_arguments [VELTRA] [FAMILY...]: the arguments of the scripts that
# run families (families.sh, hard.sh, glance.sh): VELTRA (build/veltra by
# default) and ONLY (the FAMILY words, see selected); LIMIT (seconds per run,
# 120) and SCALE (size factor, 1) unless set.
family_arguments() {
    VELTRA=${1:-build/veltra}
    [ $# -gt 0 ] && shift
    ONLY="$*"
    LIMIT=${LIMIT:-120}
    SCALE=${SCALE:-1}
}

# need_veltra VELTRA: ends the script unless VELTRA is an executable.
need_veltra() {
    [ -x "$1" ] && return 0
    echo "no executable $1 (build with: cmake -S . -B /tmp/relb -DCMAKE_BUILD_TYPE=Release &&" \
         "cmake --build /tmp/relb -j8 --target veltra)" >&2
    exit 1
}

# find_clingo: CLINGO (clingo by default), emptied with a note when it is not
# installed.
find_clingo() {
    CLINGO=${CLINGO:-clingo}
    command -v "$CLINGO" >/dev/null 2>&1 && return 0
    CLINGO=
    echo "clingo not installed: Veltra figures only" >&2
}

# need_time: ends the script unless /usr/bin/time (Debian package time), which
# measures the peak memory, is installed.
need_time() {
    [ -x /usr/bin/time ] && return 0
    echo "/usr/bin/time (Debian package time) is needed for the peak memory" >&2
    exit 1
}

# scratch_dir NAME: DIR, a new directory for the inputs and outputs, removed
# at exit unless KEEP=1.
scratch_dir() {
    DIR=$(mktemp -d "${TMPDIR:-/tmp}/veltra-$1.XXXXXX") || exit 1
    if [ "${KEEP:-0}" != 1 ]; then
        trap 'rm -rf "$DIR"' EXIT INT TERM
    else
        echo "inputs kept in $DIR" >&2
    fi
}

# timed_run COMMAND...: one run of COMMAND under the time limit (LIMIT
# seconds) and /usr/bin/time, its output to $OUT ($DIR/out by default), its
# errors to $DIR/err, peak memory and processor times to $DIR/time; sets
# status and us, the wall time in microseconds.
timed_run() {
    start=$(date +%s%N)
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f "%M %U %S" -o "$DIR/time" timeout "$LIMIT" "$@" >"${OUT:-$DIR/out}" 2>"$DIR/err"
        status=$?
    else
        timeout "$LIMIT" "$@" >"${OUT:-$DIR/out}" 2>"$DIR/err"
        status=$?
        echo - >"$DIR/time"
    fi
    end=$(date +%s%N)
    us=$(((end - start) / 1000))
}

# wrap_us: WRAP_US, what the timing itself costs a run, in microseconds:
# the median of nine runs of true under the same wrappers (the time limit's
# and the memory's processes, the clock's reads), unless WRAP_US is set
# (WRAP_US=0 keeps the wrappers in the figures). measure takes it from every
# wall time, so that the figures of both systems are the time of their own
# process: on a busy machine the wrappers take 25 to 45 ms, as much as
# clingo's whole run on the small inputs. Each script calls it once, after
# scratch_dir: measure runs in a command substitution, whose settings its
# caller does not see.
wrap_us() {
    [ -n "${WRAP_US:-}" ] && return 0
    wraps=
    for _ in 1 2 3 4 5 6 7 8 9; do
        timed_run true
        wraps="$wraps $us"
    done
    WRAP_US=$(median "$wraps" 1 %d)
    echo "timing wrappers: $((WRAP_US / 1000)) ms per run, taken from every wall time" >&2
}

# measure COMMAND...: runs COMMAND as timed_run does; prints "seconds cpu
# kilobytes status": the median wall time of the runs (to the millisecond,
# without WRAP_US), their median processor time (user and system), the
# largest peak memory (the largest resident set of the process tree, "-"
# without /usr/bin/time) and the status of the last run. A run shorter than
# REPEAT_BELOW milliseconds (1000 by default) is repeated until RUNS (5 by
# default) have run: one run that short is mostly the noise of a busy
# machine. A run that reaches the limit ends the repetitions.
measure() {
    wrap_us
    times= cpus= peak=- runs=0
    while :; do
        timed_run "$@"
        runs=$((runs + 1))
        ms=$(((us > WRAP_US ? us - WRAP_US : 0) / 1000))
        times="$times $ms"
        kb=$(tail -n 1 "$DIR/time" | awk '{ print $1 }')
        case $kb in *[!0-9]* | '') ;; *) [ "$peak" = - ] || [ "$kb" -gt "$peak" ] && peak=$kb ;; esac
        cpus="$cpus $(tail -n 1 "$DIR/time" | awk '{ if (NF == 3) printf "%.2f", $2 + $3; else printf "-" }')"
        case $status in 124 | 137) break ;; esac
        [ "$ms" -ge "${REPEAT_BELOW:-1000}" ] || [ "$runs" -ge "${RUNS:-5}" ] && break
    done
    printf '%s %s %s %s\n' "$(median "$times" 1000 %.3f)" "$(median "$cpus" 1 %.2f)" "$peak" "$status"
}

# before_columns V_TIME V_MEM ARGS...: for each binary of BEFORE (blank-
# separated, earlier builds), runs it with ARGS as measure does, after the
# binary under test printed $DIR/out, and appends to b_columns its time, peak
# memory, the ratios now / before and whether both printed the same ("same"
# or "DIFFERS"); b_columns is empty without BEFORE.
before_columns() {
    b_columns=
    v_t=$1 v_m=$2
    shift 2
    [ -n "${BEFORE:-}" ] && cp "$DIR/out" "$DIR/out.now"
    for before in ${BEFORE:-}; do
        set -- $(measure "$before" "$@") "$@"
        b_time=$1 b_mem=$3 b_same=$(cmp -s "$DIR/out" "$DIR/out.now" && echo same || echo DIFFERS)
        case $4 in
            0) ;;
            124 | 137) b_time=">$LIMIT" b_mem=- b_same=- ;;
            *) b_time="!$4" b_same=- ;;
        esac
        shift 4
        b_columns=$b_columns$(printf ' %9s %9s %7s %7s %8s' "$b_time" "$(mb "$b_mem")" \
            "$(ratio "$v_t" "$b_time")" "$(ratio "$v_m" "$b_mem")" "$b_same")
    done
}

# before_header: the header of before_columns's columns, one group per
# binary of BEFORE.
before_header() {
    for _ in ${BEFORE:-}; do printf ' %9s %9s %7s %7s %8s' before_s before_MB now_x mem_x same; done
}

# median "VALUES" DIVISOR FORMAT: the median of the values (the lower one of
# an even count) divided by DIVISOR, or "-" when one is not a number.
median() {
    printf '%s\n' $1 | sort -n | awk -v d="$2" -v f="$3" '
        { t[NR] = $1; if ($1 !~ /^[0-9.]+$/) bad = 1 }
        END { if (bad || NR == 0) printf "-"; else printf f, t[int((NR + 1) / 2)] / d }'
}

# The kilobytes as megabytes with one decimal.
mb() { awk -v k="$1" 'BEGIN { if (k ~ /^[0-9]+$/) printf "%.1f", k / 1024; else printf "-" }'; }

# ratio V C: V / C with two decimals, "-" unless both are numbers.
ratio() {
    awk -v v="$1" -v c="$2" 'BEGIN {
        if (v ~ /^[0-9.]+$/ && c ~ /^[0-9.]+$/) printf "%.2f", v / (c > 0.001 ? c : 0.001); else printf "-" }'
}

# size N: N times SCALE (1 by default), rounded, at least 1.
size() { awk -v n="$1" -v s="${SCALE:-1}" 'BEGIN { v = int(n * s + 0.5); print (v < 1 ? 1 : v) }'; }

# glance_row FAMILY SIZE ASKED V_TIME V_KB C_TIME C_KB V_FOUND C_FOUND: one
# row of the comparison, appended tab-separated to the file ROWS when it is
# set (glance.sh reads them): the times in seconds (or ">LIMIT", "!STATUS",
# "-"), the peak memories in kilobytes, what each found.
glance_row() {
    [ -n "${ROWS:-}" ] || return 0
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "$6" "$7" \
        "${8:--}" "${9:--}" >>"$ROWS"
}

# selected NAME: whether NAME starts with one of the words of ONLY (every
# name when ONLY is empty).
selected() {
    [ -z "${ONLY:-}" ] && return 0
    for word in $ONLY; do
        case $1 in "$word"*) return 0 ;; esac
    done
    return 1
}
