#!/bin/sh
# bench/hard.sh: the workloads where Veltra's search falls far behind clingo's,
# Veltra and clingo side by side on the same encodings, each run under a time
# limit: subtrees without answer sets that the search walks (Hamiltonian
# cycle, 2QBF, subset-minimal diagnosis, blocks world, Sudoku) and choices
# that cost more as the program grows (timetabling, cautious and brave
# queries on a colouring, a long plan, a large colouring, even loops under --pospts). Where a
# frontend translates the input (planning, diagnosis), clingo runs the program
# Veltra generates for it, as Veltra prints it. The script prints wall and
# processor time (the steadier figure on a busy machine), peak memory, the
# ratios Veltra / clingo of wall time and memory, and what each found (answer
# sets, diagnoses, plans, or the query's verdict; "MISMATCH" after a row where
# they differ), then, for the families of several sizes, the time slope of
# both systems: the slope of log wall time over log size between the smallest
# and the largest size (">S" when only the largest run reached the limit, a
# lower bound). A run that reaches the limit prints ">LIMIT"; one that fails
# prints "!STATUS".
#
# The families of counting and optimisation (count-unsat, count-sat,
# knapsack, pigeonhole, vertex-cover) are those where refuting a subtree by
# clause learning can cost more than the search spends on it: they show that
# the refutation oracle pays for itself.
#
# usage: bench/hard.sh [VELTRA] [FAMILY...]
#   VELTRA  the binary (default: build/veltra; use a Release build)
#   FAMILY  run only the families whose names start with one of these words
#           (e.g. "blocks timetabling"); all by default
# Environment: CLINGO (default: clingo), LIMIT (seconds per run, default 120),
# SCALE (size factor, 1 by default; the blocks world keeps its sizes, since
# its plan lengths are those of its instances), REFERENCE=1 (each family at
# its reference size only, the one glance.sh shows), VELTRA_OPTIONS (extra
# options of every Veltra run), KEEP=1 keeps the inputs, BEFORE (other Veltra
# binaries, blank-separated, e.g. earlier builds: each row then also times
# each on the same input, with the ratios now / before and whether both
# printed the same), ROWS (a file: each row is also appended to it,
# tab-separated, for glance.sh).
set -u

VELTRA_OPTIONS=${VELTRA_OPTIONS:-}
BEFORE=${BEFORE:-}

. "$(dirname "$0")/timing.sh"
. "$(dirname "$0")/generators.sh"
family_arguments "$@"

need_veltra "$VELTRA"
for before in $BEFORE; do need_veltra "$before"; done
find_clingo
need_time
scratch_dir hard
wrap_us
: >"$DIR/slopes"

# ---------------------------------------------------------------------------
# Inputs: $DIR/in.dl (and the frontend files) for Veltra, $DIR/in.lp for
# clingo.

# clingo_syntax: a program in Veltra's syntax on standard input, in clingo's on
# standard output ("a ; b" for "a v b", "[W@L]" for "[W:L]"). clingo counts a
# weak constraint's weight once per distinct tuple of terms: one whose weight
# is a variable names the item it belongs to, I in the generators, as a term.
clingo_syntax() {
    sed -e 's/ v / ; /g' -e 's/\[\([0-9]*\):\([0-9]*\)\]$/[\1@\2]/' \
        -e 's/\[\([A-Z][A-Za-z0-9_]*\):\([0-9]*\)\]$/[\1@\2,I]/'
}

# plain GENERATOR ARGS...: the generated program in both syntaxes.
plain() {
    "$@" >"$DIR/in.dl"
    clingo_syntax <"$DIR/in.dl" >"$DIR/in.lp"
}

# translated ARGS...: $DIR/in.lp, the program Veltra runs for the frontend
# options and files ARGS, as its --print- options show it after grounding
# ("-instantiate" stops the run there), in clingo's syntax: the facts one per
# line, internal names made names of clingo's ("=p" world copies as "w_p",
# "$time" as "d_time", variables "_N" as "VN") and built-ins written infix.
translated() {
    "$VELTRA" -silent --print-edb --print-idb --print-constraints --print-wconstraints -instantiate "$@" |
        awk 'started == 0 && (/^%/ || /^$/) { next }
             /^%/ { exit }
             { started = 1 }
             /^\{/ { s = substr($0, 2); sub(/ *\} *$/, "", s)
                     n = split(s, f, " "); for (i = 1; i <= n; i++) print f[i] "."; next }
             { print }' |
        sed -e 's/=\([a-z]\)/w_\1/g' -e 's/\$\([a-z]\)/d_\1/g' \
            -e 's/\([(, ]\)_\([0-9][0-9]*\)/\1V\2/g' -e 's/\([(, ]\)_\([0-9][0-9]*\)/\1V\2/g' \
            -e 's/\(!=\|==\|<=\|>=\|<\|>\)(\([^(),]*\),\([^(),]*\))/\2 \1 \3/g' |
        clingo_syntax >"$DIR/in.lp"
}

# ---------------------------------------------------------------------------
# Running.

printf '%-18s %7s %9s %8s %9s %9s %8s %9s %7s %7s %8s %8s' family size \
    veltra_s v_cpu_s veltra_MB clingo_s c_cpu_s clingo_MB time_x mem_x v_found c_found
before_header
echo

# veltra_found KIND: what Veltra's output in $DIR/out found.
veltra_found() {
    case $1 in
        models) grep -c '^{' "$DIR/out" ;;
        diagnoses) grep -c '^Diagnosis:' "$DIR/out" ;;
        plans) grep -c '^PLAN' "$DIR/out" ;;
        brave) grep -q 'is bravely true' "$DIR/out" && echo true || echo false ;;
        cautious) grep -q 'is cautiously true' "$DIR/out" && echo true || echo false ;;
        # The optimum's cost at level 1.
        optimum) sed -n 's/^Cost.*<\[\([0-9]*\):1\].*/\1/p' "$DIR/out" | tail -n 1 ;;
    esac
}

# run FAMILY SIZE KIND CLINGO_ARGS VELTRA_ARGS...: Veltra with VELTRA_ARGS,
# clingo with CLINGO_ARGS on $DIR/in.lp. KIND says what each found: models
# (answer sets), diagnoses, plans, brave or cautious (the verdict of a ground
# query; clingo's copy holds the query as constraints, and has an answer set
# when the query is bravely true or cautiously false), optimum (the cost of
# the optimum at level 1, proved by both: clingo runs with --opt-mode=opt).
run() {
    family=$1 size=$2 kind=$3 clingo_args=$4
    shift 4
    # The arguments hold no blanks (the scratch directory's paths and options).
    veltra_args=$*
    # shellcheck disable=SC2086
    set -- $(measure "$VELTRA" -silent $VELTRA_OPTIONS $veltra_args)
    v_time=$1 v_cpu=$2 v_mem=$3 v_status=$4
    v_found=$(veltra_found "$kind")
    case $v_status in
        0) ;;
        124 | 137) v_time=">$LIMIT" v_cpu=- v_mem=- v_found=- ;;
        *) echo "$family: veltra ended with status $v_status:" >&2; head -n 5 "$DIR/err" >&2
           v_time="!$v_status" v_found=- ;;
    esac
    # shellcheck disable=SC2086
    before_columns "$v_time" "$v_mem" -silent $VELTRA_OPTIONS $veltra_args
    c_time=- c_cpu=- c_mem=- c_found=-
    if [ -n "$CLINGO" ]; then
        # shellcheck disable=SC2086
        set -- $(measure "$CLINGO" --mode=clingo -q $clingo_args "$DIR/in.lp")
        c_time=$1 c_cpu=$2 c_mem=$3
        case $kind in
            brave) c_found=$(grep -q '^SATISFIABLE' "$DIR/out" && echo true || echo false) ;;
            cautious) c_found=$(grep -q '^SATISFIABLE' "$DIR/out" && echo false || echo true) ;;
            # The last model's cost, the optimum once clingo says so.
            optimum) c_found=$(grep -q '^OPTIMUM FOUND' "$DIR/out" &&
                               awk '/^Optimization :/ { c = $NF } END { print c }' "$DIR/out") ;;
            *) c_found=$(awk '/^Models/ { sub(/\+$/, "", $3); print $3 }' "$DIR/out") ;;
        esac
        # clingo's exit status: 10 satisfiable, 20 unsatisfiable, +20
        # search space exhausted.
        case $4 in
            10 | 20 | 30) ;;
            124 | 137) c_time=">$LIMIT" c_cpu=- c_mem=- c_found=- ;;
            *) echo "$family: clingo ended with status $4:" >&2; head -n 5 "$DIR/err" >&2
               c_time="!$4" c_found=- ;;
        esac
    fi
    printf '%-18s %7s %9s %8s %9s %9s %8s %9s %7s %7s %8s %8s%s\n' "$family" "$size" \
        "$v_time" "$v_cpu" "$(mb "$v_mem")" "$c_time" "$c_cpu" "$(mb "$c_mem")" \
        "$(ratio "$v_time" "$c_time")" "$(ratio "$v_mem" "$c_mem")" "$v_found" "${c_found:--}" "$b_columns"
    if [ "$v_found" != - ] && [ "$c_found" != - ] && [ "$v_found" != "$c_found" ]; then
        echo "MISMATCH $family $size: veltra found $v_found, clingo $c_found"
    fi
    [ -n "${NOSLOPE:-}" ] || echo "$family $size $v_time $c_time" >>"$DIR/slopes"
    case $kind in
        models) asked="first answer set"
                [ "$clingo_args" = "-n 0" ] && asked="all answer sets" ;;
        diagnoses) asked="all diagnoses" ;;
        plans) asked="first plan" ;;
        brave | cautious) asked="$kind query" ;;
        optimum) asked="proved optimum" ;;
    esac
    glance_row "$family" "$size" "$asked" "$v_time" "$v_mem" "$c_time" "$c_mem" "$v_found" "$c_found"
}

# off_reference VALUE REF: whether REFERENCE=1 asks for the reference size
# only and VALUE (a size, or the words of a case) is not REF.
off_reference() {
    [ "${REFERENCE:-}" = 1 ] && [ "$1" != "$2" ]
}

# The time slopes of the families run at several sizes: between the first
# and the last line of each family in $DIR/slopes.
print_slopes() {
    awk -v limit="$LIMIT" '
        function slope(n1, t1, n2, t2) {
            if (t1 !~ /^[0-9.]+$/) return "-"
            if (t2 ~ /^>/) return sprintf(">%.2f", log(limit / max(t1)) / log(n2 / n1))
            if (t2 !~ /^[0-9.]+$/) return "-"
            return sprintf("%.2f", log(max(t2) / max(t1)) / log(n2 / n1))
        }
        function max(t) { return t > 0.001 ? t : 0.001 }
        !($1 in first) { first[$1] = $0; order[++families] = $1 }
        { last[$1] = $0; count[$1]++ }
        END {
            for (i = 1; i <= families; i++) {
                f = order[i]
                if (count[f] < 2) continue
                if (!header++) printf "\n%-18s %15s %12s %12s\n", "family", "sizes", "veltra_slope", "clingo_slope"
                split(first[f], a, " "); split(last[f], b, " ")
                printf "%-18s %15s %12s %12s\n", f, a[2] "-" b[2], slope(a[2], a[3], b[2], b[3]), slope(a[2], a[4], b[2], b[4])
            }
        }' "$DIR/slopes"
}

# ---------------------------------------------------------------------------
# The families. Each loop over sizes names its reference size (REFERENCE=1);
# the sizes are those of SCALE 1, scaled by size.

# A Hamiltonian cycle through 200 nodes, each with two random successors
# besides its successor on a hidden cycle (families.sh's generator with seed 1;
# its hamcycle-s5 is seed 5): the search refutes large subtrees before it finds
# one.
if selected hamcycle-s1; then
    n=$(size 200)
    plain gen_hamcycle "$n" 2 1
    run hamcycle-s1 "$n" models "-n 1" -n=1 "$DIR/in.dl"
fi

# A false 2QBF of 65 variables (32 existential, 33 universal; 435 terms of
# one existential and four universal literals).
if selected qbf-false; then
    plain gen_qbf "$(size 32)" "$(size 33)" "$(size 435)" 1 5
    run qbf-false $(($(size 32) + $(size 33))) models "-n 1" -n=1 "$DIR/in.dl"
fi

# Every subset-minimal diagnosis of ripple-carry adders of 5 and 6 bits (25
# and 30 gates) as diagnosis.sh generates them; clingo enumerates the answer
# sets of the translated program, one per diagnosis.
for bits in 5 6; do
    selected diagnosis || break
    off_reference $bits 6 && continue
    bits=$(size $bits)
    gen_adder "$bits" $((bits - 1)) 5 "$DIR"
    translated -FRmin "$DIR/adder.dl" "$DIR/adder.hyp" "$DIR/adder.obs"
    run diagnosis $((bits * 5)) diagnoses "-n 0" -FRmin "$DIR/adder.dl" "$DIR/adder.hyp" "$DIR/adder.obs"
done

# The blocks world of 9 and 10 blocks between random towers (seed 11),
# whose shortest plans take 10 and 13 moves: the first optimistic plan of that
# length, and the proof that none is one move shorter. Two instances, not one
# problem at two sizes: they have no slope.
NOSLOPE=1
for case in "9 11 10" "10 11 13"; do
    off_reference "$case" "10 11 13" && continue
    # shellcheck disable=SC2086
    set -- $case
    blocks=$1 seed=$2 length=$3
    for family in blocks-plan blocks-none; do
        selected $family || continue
        [ $family = blocks-none ] && length=$((length - 1))
        gen_blocks "$blocks" "$seed" "$DIR"
        translated -FPopt -planlength="$length" "$DIR/blocks.dl" "$DIR/blocks.plan"
        run $family "$blocks" plans "-n 1" -FPopt -n=1 -planlength="$length" "$DIR/blocks.dl" "$DIR/blocks.plan"
    done
done
NOSLOPE=

# Sudoku of 25 x 25 cells with 362 empty (SCALE empties fewer).
if selected sudoku; then
    plain gen_sudoku 5 "$(size 362)" 1
    run sudoku 625 models "-n 1" -n=1 "$DIR/in.dl"
fi

for n in 800 1600 3200; do
    selected timetabling || break
    off_reference $n 1600 && continue
    n=$(size $n)
    plain gen_timetabling "$n"
    run timetabling "$n" models "-n 1" -n=1 "$DIR/in.dl"
done

# Queries on 3-colourings of random graphs (families.sh's colouring): a
# cautious query answered by a counter-example, a brave one by a witness.
# query FAMILY NODES KIND QUERY CONSTRAINTS: Veltra's -KIND on QUERY, clingo's
# copy with the CONSTRAINTS in its place.
query() {
    plain gen_colouring "$2"
    echo "$4?" >"$DIR/query.dl"
    echo "$5" >>"$DIR/in.lp"
    run "$1" "$2" "$3" "-n 1" "-$3" "$DIR/in.dl" "$DIR/query.dl"
}
for n in 10000 30000 100000; do
    selected colouring-cautious || break
    off_reference $n 100000 && continue
    query colouring-cautious "$(size $n)" cautious 'col(1,red)' ':- col(1,red).'
done
for n in 10000 100000; do
    selected colouring-brave || break
    off_reference $n 100000 && continue
    query colouring-brave "$(size $n)" brave 'col(1,red), col(2,green), col(3,blue)' \
        ':- not col(1,red). :- not col(2,green). :- not col(3,blue).'
done

for length in 16000 32000; do
    selected one-switch || break
    off_reference $length 32000 && continue
    length=$(size $length)
    gen_switch "$DIR"
    translated -FPopt -planlength="$length" "$DIR/switch.plan"
    run one-switch "$length" plans "-n 1" -FPopt -n=1 -planlength="$length" "$DIR/switch.plan"
done

# 4-colouring of king graphs of 100 x 100 and 150 x 150 cells.
for side in 100 150; do
    selected grid-colouring || break
    off_reference $side 150 && continue
    side=$(size $side)
    plain gen_grid_colouring "$side"
    run grid-colouring $((side * side)) models "-n 1" -n=1 "$DIR/in.dl"
done

# n independent even loops, with positive candidate literals and with the
# default options.
for family in pospts-loops even-loops; do
    selected $family || continue
    options=
    [ $family = pospts-loops ] && options=--pospts
    for n in 2000 4000 8000; do
        off_reference $n 8000 && continue
        n=$(size $n)
        plain gen_even_loops "$n"
        # shellcheck disable=SC2086
        run $family "$n" models "-n 1" $options -n=1 "$DIR/in.dl"
    done
done

# sized FAMILY GENERATOR KIND CLINGO_OPTIONS SIZE...: one program of the
# generator at each size, asked with -n=1; the last size is the reference.
sized() {
    sized_family=$1 sized_generator=$2 sized_kind=$3 sized_clingo=$4
    shift 4
    eval "sized_reference=\${$#}"
    for n in "$@"; do
        selected "$sized_family" || break
        off_reference "$n" "$sized_reference" && continue
        n=$(size "$n")
        plain "$sized_generator" "$n"
        run "$sized_family" "$n" "$sized_kind" "$sized_clingo" -n=1 "$DIR/in.dl"
    done
}

# Counting: n guesses under two #count conditions that contradict each
# other (no answer set), at 20 to 34 guesses.
sized count-unsat gen_count_unsat models "-n 1" 20 24 28 30 32 34

# Random 3-SAT over n guessed atoms under #count conditions on all of them
# (near or past unsatisfiability), for an answer set, and for a brave and a
# cautious query on t(1) (clingo: ":- not t(1)." and ":- t(1).").
# count_case N RATIO LO HI SEED: the generated program with N scaled.
count_case() {
    n=$(size "$1")
    shift
    plain gen_count_sat "$n" "$@"
}
for case in "60 250 22 26 1" "80 250 22 26 1" "90 250 22 26 1" "80 200 20 24 2" "90 250 22 26 2"; do
    selected count-sat || break
    off_reference "$case" "90 250 22 26 2" && continue
    # shellcheck disable=SC2086
    count_case $case
    run count-sat "$n" models "-n 1" -n=1 "$DIR/in.dl"
done
NOSLOPE=1
for kind in brave cautious; do
    selected count-$kind || continue
    for case in "80 250 22 26 1" "90 250 22 26 2"; do
        off_reference "$case" "90 250 22 26 2" && continue
        # shellcheck disable=SC2086
        count_case $case
        echo 't(1)?' >"$DIR/query.dl"
        if [ $kind = brave ]; then echo ':- not t(1).' >>"$DIR/in.lp"; else echo ':- t(1).' >>"$DIR/in.lp"; fi
        run count-$kind "$n" $kind "-n 1" -$kind "$DIR/in.dl" "$DIR/query.dl"
    done
done
NOSLOPE=

# Knapsacks of 16 to 28 items with a #sum capacity, each item left out
# costing its value: the optimum, proved.
sized knapsack gen_knapsack optimum "-n 0 --opt-mode=opt" 16 20 24 28

# n + 1 pigeons into n holes, for n = 7 to 10: no answer set.
sized pigeonhole gen_pigeonhole models "-n 1" 7 8 9 10

# The cheapest vertex cover of random graphs of 60 to 90 nodes, each node
# costing 1 to 5: the optimum, proved.
sized vertex-cover gen_vertex_cover optimum "-n 0 --opt-mode=opt" 60 70 80 90

print_slopes
