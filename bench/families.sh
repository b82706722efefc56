#!/bin/sh
# bench/families.sh: every benchmark family at its reference size, Veltra side
# by side with clingo. Each workload is generated in a scratch directory in
# Veltra's syntax and, where clingo has the same encoding, in clingo's ("a ; b"
# for "a v b", a brave query as constraints); both run under a time limit and
# the script prints wall time, peak memory, the ratios Veltra / clingo and what
# each found (answer sets, or the brave verdict). A run that reaches the limit
# prints ">LIMIT"; one that fails prints "!STATUS".
#
# usage: bench/families.sh [VELTRA] [FAMILY...]
#   VELTRA  the binary (default: build/veltra; use a Release build)
#   FAMILY  run only the families whose names start with one of these words
#           (e.g. "queens chain-reach"); all by default
# Environment: CLINGO (default: clingo), LIMIT (seconds per run, default 120),
# SCALE (size factor, 1 by default; 0.5 halves the sizes),
# VELTRA_OPTIONS (extra options of every Veltra run), KEEP=1 keeps the inputs,
# BEFORE (other Veltra binaries, blank-separated, e.g. earlier builds: each
# row then also times each on the same input, with the ratios now / before
# and whether both printed the same), ROWS (a file: each row is also appended
# to it, tab-separated, for glance.sh).
set -u

VELTRA_OPTIONS=${VELTRA_OPTIONS:-}
BEFORE=${BEFORE:-}
EXTRA=

. "$(dirname "$0")/timing.sh"
. "$(dirname "$0")/generators.sh"
family_arguments "$@"

need_veltra "$VELTRA"
find_clingo
need_time
scratch_dir families
wrap_us

# The cost of Veltra's optimum in the file $1 ("Cost ([Weight:Level]):
# <[W:L],...>") as clingo prints it: the weights from the highest level down,
# separated by blanks.
veltra_cost() {
    sed -n 's/^Cost ([^)]*): <\(.*\)>$/\1/p' "$1" | tail -n 1 | tr ',' '\n' |
        sed -n 's/^\[\([0-9.]*\):\([0-9]*\)\]$/\2 \1/p; s/^\([0-9.]*\)$/1 \1/p' |
        sort -k1,1nr | awk '{ printf "%s%s", (NR > 1 ? " " : ""), $2 } END { print "" }'
}

for before in $BEFORE; do need_veltra "$before"; done
printf '%-22s %7s %9s %9s %9s %9s %7s %7s %8s %8s' \
    family size veltra_s veltra_MB clingo_s clingo_MB time_x mem_x v_found c_found
before_header
echo

# run FAMILY SIZE MODE GENERATOR ARGS...
#   MODE: first (the first answer set), all (every answer set, printed by
#   both), ground (the ground program: -instantiate against clingo
#   --mode=gringo), optimum (the best answer set under weak constraints,
#   proved optimal by both: clingo enumerates improving models until
#   "OPTIMUM FOUND"; found: the cost at the lowest level, and a line
#   "MISMATCH" follows when the two cost vectors differ), brave:QUERY
#   (brave reasoning: Veltra's query "QUERY?", clingo the same program with
#   ":- not ATOM." per query atom and one answer set), veltra-only (first
#   answer set, no clingo encoding).
run() {
    family=$1 label_size=$2 mode=$3 v_cost= c_cost=
    shift 3
    selected "$family" || return 0
    "$@" >"$DIR/in.dl"
    # clingo writes weak constraints' weight and level as [W@L].
    sed -e 's/ v / ; /g' -e 's/\[\([0-9]*\):\([0-9]*\)\]$/[\1@\2]/' "$DIR/in.dl" >"$DIR/in.lp"
    clingo_args="--mode=clingo -q -n 1"
    case $mode in
        first | veltra-only) veltra_args="-silent -n=1" ;;
        # Veltra's first answer set under weak constraints is proved optimal;
        # clingo's "-n 1" would stop at its first model, optimal or not.
        optimum) veltra_args="-silent -n=1" clingo_args="--mode=clingo -q -n 0 --opt-mode=opt" ;;
        # Every answer set is printed by both: the models' text is part of
        # the work asked for.
        all) veltra_args="-silent -n=0" clingo_args="--mode=clingo -n 0" ;;
        ground) veltra_args="-silent -instantiate" clingo_args="--mode=gringo" ;;
        brave:*)
            query=${mode#brave:}
            printf '%s?\n' "$query" >"$DIR/query.dl"
            veltra_args="-silent -brave $DIR/query.dl"
            printf '%s\n' "$query" | tr ',' '\n' | sed 's/^ *\(.*[^ ]\) *$/:- not \1./' >>"$DIR/in.lp"
            ;;
    esac
    # shellcheck disable=SC2086
    set -- $(measure "$VELTRA" $veltra_args $VELTRA_OPTIONS $EXTRA "$DIR/in.dl")
    v_time=$1 v_mem=$3
    case $mode in
        brave:*) v_found=$(grep -q 'is bravely true' "$DIR/out" && echo true || echo false) ;;
        ground) v_found=- ;;
        optimum)
            v_found=$(sed -n 's/^Cost.*<\[\([0-9]*\):.*/\1/p' "$DIR/out")
            v_cost=$(veltra_cost "$DIR/out") ;;
        *) v_found=$(grep -c '^{' "$DIR/out") ;;
    esac
    case $4 in
        0) ;;
        124 | 137) v_time=">$LIMIT" v_mem=- v_found=- ;;
        *) echo "$family: veltra ended with status $4:" >&2; head -n 5 "$DIR/err" >&2
           v_time="!$4" v_found=- ;;
    esac
    # shellcheck disable=SC2086
    before_columns "$v_time" "$v_mem" $veltra_args $VELTRA_OPTIONS $EXTRA "$DIR/in.dl"
    c_time=- c_mem=- c_found=-
    if [ -n "$CLINGO" ] && [ "$mode" != veltra-only ]; then
        # shellcheck disable=SC2086
        set -- $(measure "$CLINGO" $clingo_args "$DIR/in.lp")
        c_time=$1 c_mem=$3
        # clingo's exit status: 10 satisfiable, 20 unsatisfiable, +20
        # search space exhausted; 0 after grounding only.
        case $4 in
            0 | 10 | 20 | 30) ;;
            124 | 137) c_time=">$LIMIT" c_mem=- ;;
            *) echo "$family: clingo ended with status $4:" >&2; head -n 5 "$DIR/err" >&2; c_time="!$4" ;;
        esac
        case $mode in
            brave:*) c_found=$(grep -q '^SATISFIABLE' "$DIR/out" && echo true || echo false) ;;
            ground) ;;
            optimum)
                # The summary's "Optimization :" line holds the cost of the
                # last model, highest priority first; it is the optimum only
                # when clingo says so.
                c_cost=$(awk '/^Optimization :/ { $1 = $2 = ""; sub(/^ +/, ""); c = $0 } END { print c }' "$DIR/out")
                if grep -q '^OPTIMUM FOUND' "$DIR/out"; then
                    c_found=${c_cost##* }
                else
                    c_found=unproved c_cost=
                fi ;;
            *) c_found=$(awk '/^Models/ { sub(/\+$/, "", $3); print $3 }' "$DIR/out") ;;
        esac
        case $c_time in [!0-9]*) c_found=- ;; esac
    fi
    printf '%-22s %7s %9s %9s %9s %9s %7s %7s %8s %8s' "$family" "$label_size" \
        "$v_time" "$(mb "$v_mem")" "$c_time" "$(mb "$c_mem")" \
        "$(ratio "$v_time" "$c_time")" "$(ratio "$v_mem" "$c_mem")" "$v_found" "${c_found:--}"
    printf '%s\n' "$b_columns"
    case $mode in
        first) asked="first answer set" ;;
        veltra-only) asked="first answer set (Veltra only)" ;;
        all) asked="all answer sets" ;;
        optimum) asked="proved optimum" ;;
        ground) asked="ground program (clingo --mode=gringo)" ;;
        brave:*) asked="brave query" ;;
    esac
    glance_row "$family" "$label_size" "$asked" "$v_time" "$v_mem" "$c_time" "$c_mem" "$v_found" "$c_found"
    if [ "$mode" = optimum ] && [ "$v_found" != - ] && [ "$c_found" != - ] && [ "$v_cost" != "$c_cost" ]; then
        echo "MISMATCH $family: optimum cost (highest level first) veltra: ${v_cost:-none}, clingo: ${c_cost:-none}"
    fi
}

n=$(size 200000); run chain-reach "$n" first gen_chain_reach "$n"
n=$(size 100000); run choices "$n" first gen_choices "$n"
EXTRA=-OH-; run choices-OH- "$n" first gen_choices "$n"; EXTRA=
n=$(size 100000); run weighted-choices "$n" optimum gen_weighted_choices "$n"
n=$(size 4000); run max-bound "$n" first gen_max_bound "$n"
n=$(size 10000); run colouring "$n" first gen_colouring "$n"
n=$(size 200); run hamcycle-s5 "$n" first gen_hamcycle "$n" 2 5
n=$(size 50); run queens "$n" first gen_queens "$n"
n=$(size 10); run queens-all "$n" all gen_queens "$n"
n=$(size 30); run strategic-all "$n" all gen_strategic "$n"
n=$(size 200); run strategic-brave "$n" "brave:strat(c1), strat(c2), strat(c3)" gen_strategic "$n"
n=$(size 30); run qbf-sat "$((2 * n))" first gen_qbf "$n" "$n" $(size 170) 1
n=$(size 30); run qbf-unsat "$((2 * n))" first gen_qbf "$n" "$n" $(size 150) 7
n=$(size 4000); run objects "$n" veltra-only gen_objects "$n"
n=$(size 1000); run tc-chain "$n" ground gen_tc_chain "$n"
run tc-random "$(size 1000)" ground gen_tc_random "$(size 1000)" "$(size 1500)"
run tc-random-dense "$(size 150)" ground gen_tc_random "$(size 150)" "$(size 1500)"
run same-generation 6 ground gen_same_generation 6 3
n=$(size 100000); run stratified-neg "$n" ground gen_stratified "$n"
n=$(size 20000); run rule-chain "$n" ground gen_rule_chain "$n"
