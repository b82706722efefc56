# bench/generators.sh: the workload generators of the benchmark scripts, sourced
# by families.sh, grounding.sh, search.sh, diagnosis.sh, hard.sh and
# order-proof.sh. Each writes one program in Veltra's syntax on standard output,
# or the files of a frontend into a directory; optional arguments default to the
# sizes and seeds of families.sh. A row name of the scripts is one workload (one
# generator, one set of arguments but the size) in every script that prints it.

# Reachability along a chain of n edges: n semi-naive rounds of one new atom.
gen_chain_reach() {
    awk -v n="$1" 'BEGIN {
        for (i = 0; i < n; i++) printf "e(%d,%d).\n", i, i + 1
        print "r(0)."
        print "r(Y) :- r(X), e(X,Y)."
    }'
}

# A chain p1 <- p2 <- ... of n implications behind one choice: one answer set
# takes a single choice and n propagations.
gen_implication_chain() {
    awk -v n="$1" 'BEGIN {
        print "p1 v q1."
        for (i = 1; i < n; i++) printf "p%d :- p%d.\n", i + 1, i
    }'
}

# n independent choices a_i v b_i: n search levels.
gen_choices() {
    awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "a%d v b%d.\n", i, i }'
}

# n independent choices with weak constraints: a_i costs 1 to 3 at level 1,
# or 1 at level 2 where i is a multiple of 7. The optimum, all b_i, costs
# nothing, so the first answer set the search finds ends it; a cost above the
# least possible would make the specified search prove it by refuting an
# exponential tree.
gen_weighted_choices() {
    awk -v n="$1" 'BEGIN {
        for (i = 1; i <= n; i++) {
            if (i % 7 == 0) printf "a%d v b%d.\n:~ a%d. [1:2]\n", i, i, i
            else printf "a%d v b%d.\n:~ a%d. [%d:1]\n", i, i, i, i % 3 + 1
        }
    }'
}

# n independent choices under one #max bound that only the last element
# reaches: every choice changes the aggregate every lookahead reads.
gen_max_bound() {
    awk -v n="$1" 'BEGIN {
        for (i = 1; i <= n; i++) printf "a(%d) v b(%d).\n", i, i
        printf "ok :- #max{X: a(X)} >= %d.\n", n
    }'
}

# 3-colouring of a random graph of n nodes and about 2n edges.
gen_colouring() {
    awk -v n="$1" -v m="${2:-$(($1 * 2))}" -v seed="${3:-3}" 'BEGIN {
        srand(seed)
        for (i = 1; i <= n; i++) printf "node(%d).\n", i
        for (k = 0; k < m; k++) {
            a = 1 + int(rand() * n); b = 1 + int(rand() * n)
            if (a != b && !((a, b) in seen) && !((b, a) in seen)) { seen[a, b] = 1; printf "edge(%d,%d).\n", a, b }
        }
        print "col(X,red) v col(X,green) v col(X,blue) :- node(X)."
        print ":- edge(X,Y), col(X,C), col(Y,C)."
    }'
}

# Hamiltonian cycle through node 1 of a random directed graph of n nodes, each
# with d (2) random successors besides its successor on a hidden cycle. The seed
# makes the graph: the scripts name a row by it (hamcycle-s5 is seed 5,
# hamcycle-s1 seed 1), since two seeds of one size are two workloads of very
# different hardness.
gen_hamcycle() {
    awk -v n="$1" -v d="${2:-2}" -v seed="${3:-5}" 'BEGIN {
        srand(seed)
        for (i = 1; i <= n; i++) {
            printf "node(%d).\n", i
            arc[i, i % n + 1] = 1
            for (k = 0; k < d; k++) { j = 1 + int(rand() * n); if (j != i) arc[i, j] = 1 }
        }
        for (i = 1; i <= n; i++) for (j = 1; j <= n; j++) if ((i, j) in arc) printf "arc(%d,%d).\n", i, j
        print "start(1)."
        print "in(X,Y) v out(X,Y) :- arc(X,Y)."
        print ":- in(X,Y), in(X,Z), Y != Z."
        print ":- in(X,Y), in(Z,Y), X != Z."
        print "reached(X) :- start(X)."
        print "reached(Y) :- reached(X), in(X,Y)."
        print ":- node(X), not reached(X)."
        print "entered(Y) :- in(X,Y)."
        print ":- start(X), not entered(X)."
    }'
}

# n queens: one queen per row by a disjunction, no two in a column or on a
# diagonal (the diagonals are numbered in the facts).
gen_queens() {
    awk -v n="$1" 'BEGIN {
        for (r = 1; r <= n; r++) {
            printf "row(%d).\n", r
            for (c = 1; c <= n; c++) printf "up(%d,%d,%d). down(%d,%d,%d).\n", r, c, r + c, r, c, r - c + n
        }
        for (r = 1; r <= n; r++) {
            printf "q(%d,1)", r
            for (c = 2; c <= n; c++) printf " v q(%d,%d)", r, c
            print "."
        }
        print ":- q(R1,C), q(R2,C), R1 < R2."
        print ":- q(R1,C1), q(R2,C2), up(R1,C1,D), up(R2,C2,D), R1 < R2."
        print ":- q(R1,C1), q(R2,C2), down(R1,C1,D), down(R2,C2,D), R1 < R2."
    }'
}

# Strategic companies: c companies, 3c products each made by up to four
# companies, half of the companies controlled by up to four others: head
# cycles, so every candidate needs a minimality check.
gen_strategic() {
    awk -v c="$1" -v p="${2:-$(($1 * 3))}" -v seed="${3:-13}" 'BEGIN {
        srand(seed)
        for (i = 1; i <= c; i++) printf "company(c%d).\n", i
        for (i = 1; i <= p; i++) {
            printf "produced_by(p%d", i
            for (k = 0; k < 4; k++) printf ",c%d", 1 + int(rand() * c)
            print ")."
        }
        for (i = 1; i <= c; i++) if (rand() < 0.5) {
            printf "controlled_by(c%d", i
            for (k = 0; k < 4; k++) printf ",c%d", 1 + int(rand() * c)
            print ")."
        }
        print "strat(X) v strat(Y) v strat(Z) v strat(W) :- produced_by(P,X,Y,Z,W)."
        print "strat(W) :- controlled_by(W,X,Y,Z,V), strat(X), strat(Y), strat(Z), strat(V)."
    }'
}

# 2QBF "exists X forall Y: D", D a random DNF of m terms, each with one
# literal of X and len - 1 of Y (len 4 by default), by saturation: an answer
# set exists exactly when the formula holds (the minimality check refutes
# every other candidate).
gen_qbf() {
    awk -v nx="$1" -v ny="$2" -v m="$3" -v seed="$4" -v len="${5:-4}" 'BEGIN {
        srand(seed)
        for (i = 1; i <= nx; i++) printf "x(%d) v nx(%d).\n", i, i
        for (j = 1; j <= ny; j++) printf "y(%d) v ny(%d).\ny(%d) :- w.\nny(%d) :- w.\n", j, j, j, j
        for (k = 0; k < m; k++) {
            line = "w :- "
            for (l = 0; l < len; l++) {
                if (l < 1) { v = 1 + int(rand() * nx); a = "x" } else { v = 1 + int(rand() * ny); a = "y" }
                if (rand() < 0.5) a = "n" a
                line = line (l ? ", " : "") a "(" v ")"
            }
            print line "."
        }
        print ":- not w."
    }'
}

# A chain of k objects, each below the one before: every object adds a fact
# and inherits a rule; the last one overrides an atom of the first.
gen_objects() {
    awk -v k="$1" 'BEGIN {
        print "o1 { t. p(1). flag :- t. q(X) :- p(X), not r(X). }"
        for (i = 2; i < k; i++) printf "o%d : o%d { p(%d). }\n", i, i - 1, i
        printf "o%d : o%d { p(%d). -flag. r(1). }\n", k, k - 1, k
    }'
}

# A chain of n rules through p, written out one constant at a time, with a
# variable over two values: each semi-naive round derives the next link.
gen_rule_chain() {
    awk -v n="$1" 'BEGIN {
        print "d(a). d(b)."
        printf "p(a,%d).\n", n
        for (i = 0; i < n; i++) printf "p(X,%d) :- p(X,%d), d(X).\n", i, i + 1
        print "q(X) :- p(X,0), not r(X)."
        print "r(X) :- p(X,0), not q(X)."
    }'
}

# The grounding families: transitive closure over a chain (tc-chain) and over
# random graphs (tc-random, and tc-random-dense with ten times the edges per
# node), same generation over a tree (same-generation), a fact base with
# stratified negation (stratified-neg).
gen_tc_chain() {
    awk -v n="$1" 'BEGIN {
        for (i = 1; i < n; i++) printf "edge(%d,%d).\n", i, i + 1
        print "reach(X,Y) :- edge(X,Y)."
        print "reach(X,Z) :- reach(X,Y), edge(Y,Z)."
    }'
}

gen_tc_random() {
    awk -v n="$1" -v m="$2" 'BEGIN {
        srand(7)
        for (k = 0; k < m; k++) {
            a = 1 + int(rand() * n); b = 1 + int(rand() * n)
            if (!((a, b) in seen)) { seen[a, b] = 1; printf "edge(%d,%d).\n", a, b }
        }
        print "reach(X,Y) :- edge(X,Y)."
        print "reach(X,Z) :- edge(X,Y), reach(Y,Z)."
    }'
}

gen_same_generation() {
    awk -v depth="$1" -v fan="$2" 'BEGIN {
        next_id = 1; count[0] = 1; first[0] = 1
        for (d = 1; d <= depth; d++) {
            first[d] = next_id + 1; count[d] = count[d - 1] * fan
            for (k = 0; k < count[d]; k++) {
                child = first[d] + k; parent = first[d - 1] + int(k / fan)
                printf "par(%d,%d).\n", child, parent
            }
            next_id = first[d] + count[d] - 1
        }
        for (i = 1; i <= next_id; i++) printf "person(%d).\n", i
        print "sg(X,X) :- person(X)."
        print "sg(X,Y) :- par(X,XP), sg(XP,YP), par(Y,YP)."
    }'
}

gen_stratified() {
    awk -v n="$1" 'BEGIN {
        srand(11)
        for (i = 1; i <= n; i++) {
            printf "customer(%d).\n", i
            printf "order(%d,%d,%d).\n", i, i % 97, int(rand() * 1000)
            if (i % 3 == 0) printf "order(%d,%d,%d).\n", i, (i * 7) % 97, int(rand() * 1000)
            if (i % 17 == 0) printf "blacklisted(%d).\n", i
            if (i % 5 == 0) printf "region(%d,%d).\n", i, i % 13
        }
        for (p = 0; p < 97; p++) if (p % 4 != 0) printf "stocked(%d).\n", p
        print "ordered(C,P) :- order(C,P,Q)."
        print "missing(C,P) :- ordered(C,P), not stocked(P)."
        print "affected(C) :- missing(C,P)."
        print "good(C) :- customer(C), not affected(C), not blacklisted(C)."
        print "local(C,R) :- good(C), region(C,R)."
        print "remote(C) :- good(C), not hasRegion(C)."
        print "hasRegion(C) :- region(C,R)."
        print "big(C,Q) :- order(C,P,Q), Q > 900, not blacklisted(C)."
    }'
}

# Sudoku of k*k x k*k cells: a valid filled grid (a pattern shuffled by
# permutations of digits, of rows within bands, of bands, of columns within
# stacks, of stacks) with h cells emptied; each empty cell takes one digit.
gen_sudoku() {
    awk -v k="$1" -v h="$2" -v seed="${3:-1}" '
    function shuffle(a, n,   i, j, t) { for (i = n; i > 1; i--) { j = 1 + int(rand() * i); t = a[i]; a[i] = a[j]; a[j] = t } }
    BEGIN {
        srand(seed); n = k * k
        for (i = 1; i <= n; i++) digit[i] = i
        shuffle(digit, n)
        for (b = 1; b <= k; b++) { band[b] = b; stack[b] = b }
        shuffle(band, k); shuffle(stack, k)
        for (b = 1; b <= k; b++) {
            for (i = 1; i <= k; i++) { rb[i] = i; cb[i] = i }
            shuffle(rb, k); shuffle(cb, k)
            for (i = 1; i <= k; i++) { row[(b - 1) * k + i] = (band[b] - 1) * k + rb[i] - 1; col[(b - 1) * k + i] = (stack[b] - 1) * k + cb[i] - 1 }
        }
        for (i = 1; i <= n * n; i++) cell[i] = i
        shuffle(cell, n * n)
        for (i = 1; i <= h; i++) empty[cell[i]] = 1
        for (r = 1; r <= n; r++) for (c = 1; c <= n; c++) {
            printf "box(%d,%d,%d).\n", r, c, int((r - 1) / k) * k + int((c - 1) / k) + 1
            if ((r - 1) * n + c in empty) { printf "hole(%d,%d).\n", r, c; continue }
            pr = row[r]; pc = col[c]
            printf "val(%d,%d,%d).\n", r, c, digit[(k * (pr % k) + int(pr / k) + pc) % n + 1]
        }
        printf "val(R,C,1)"
        for (d = 2; d <= n; d++) printf " v val(R,C,%d)", d
        print " :- hole(R,C)."
        print ":- val(R,C1,D), val(R,C2,D), C1 < C2."
        print ":- val(R1,C,D), val(R2,C,D), R1 < R2."
        print ":- val(R1,C1,D), val(R2,C2,D), box(R1,C1,B), box(R2,C2,B), R1 < R2, C1 != C2."
    }'
}

# Timetabling: n courses, each in one of n/100 rooms and taught by one of n/4
# teachers, are given one of 10 slots; a room holds at most 10 courses in a
# slot (a #count per room and slot over the room's hundred courses), a
# teacher one, and two courses of a curriculum (2n random pairs) differ.
gen_timetabling() {
    awk -v n="$1" -v seed="${2:-17}" 'BEGIN {
        srand(seed); rooms = int(n / 100); if (rooms < 1) rooms = 1
        for (s = 1; s <= 10; s++) printf "slot(%d).\n", s
        for (r = 1; r <= rooms; r++) printf "room(%d).\n", r
        for (c = 1; c <= n; c++) printf "course(%d).\nin(%d,%d).\nteaches(%d,%d).\n", c, c, (c - 1) % rooms + 1, int((c - 1) / 4) + 1, c
        for (k = 0; k < 2 * n; k++) {
            a = 1 + int(rand() * n); b = 1 + int(rand() * n)
            if (a < b && !((a, b) in seen)) { seen[a, b] = 1; printf "conflict(%d,%d).\n", a, b }
        }
        printf "at(C,1)"
        for (s = 2; s <= 10; s++) printf " v at(C,%d)", s
        print " :- course(C)."
        print ":- room(R), slot(S), #count{C : at(C,S), in(C,R)} > 10."
        print ":- teaches(T,C1), teaches(T,C2), C1 < C2, at(C1,S), at(C2,S)."
        print ":- conflict(C1,C2), at(C1,S), at(C2,S)."
    }'
}

# 4-colouring of a side x side king graph (each cell joined to its eight
# neighbours), whose colourings are few: every 2 x 2 square takes all four.
gen_grid_colouring() {
    awk -v k="$1" 'BEGIN {
        for (r = 1; r <= k; r++) for (c = 1; c <= k; c++) {
            x = (r - 1) * k + c
            printf "node(%d).\n", x
            if (c < k) printf "edge(%d,%d).\n", x, x + 1
            if (r < k) printf "edge(%d,%d).\n", x, x + k
            if (r < k && c < k) printf "edge(%d,%d).\n", x, x + k + 1
            if (r < k && c > 1) printf "edge(%d,%d).\n", x, x + k - 1
        }
        print "col(X,1) v col(X,2) v col(X,3) v col(X,4) :- node(X)."
        print ":- edge(X,Y), col(X,C), col(Y,C)."
    }'
}

# n independent even loops a_i :- not b_i. b_i :- not a_i.
gen_even_loops() {
    awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "a%d :- not b%d.\nb%d :- not a%d.\n", i, i, i, i }'
}

# gen_adder BITS FLIP SEED DIR: DIR/adder.dl (the circuit as gate facts and one
# rule per working gate), DIR/adder.hyp (ab of every gate) and DIR/adder.obs
# (random inputs, the outputs of a working adder with sum bits 0 and FLIP
# inverted).
gen_adder() {
    awk -v bits="$1" -v flip="$2" -v seed="$3" -v dir="$4" 'BEGIN {
        srand(seed)
        th = dir "/adder.dl"; hy = dir "/adder.hyp"; ob = dir "/adder.obs"
        print "fn(xor,0,0,0). fn(xor,0,1,1). fn(xor,1,0,1). fn(xor,1,1,0)." > th
        print "fn(and,0,0,0). fn(and,0,1,0). fn(and,1,0,0). fn(and,1,1,1)." > th
        print "fn(or,0,0,0). fn(or,0,1,1). fn(or,1,0,1). fn(or,1,1,1)." > th
        print "val(O,V) :- gate(G,T,A,B,O), val(A,X), val(B,Y), fn(T,X,Y,V), not ab(G)." > th
        print ":- val(W,0), val(W,1)." > th
        c = 0
        print "val(c0,0)." > ob
        for (i = 0; i < bits; i++) {
            a = int(rand() * 2); b = int(rand() * 2)
            printf "val(a%d,%d).\nval(b%d,%d).\n", i, a, i, b > ob
            printf "gate(x1_%d,xor,a%d,b%d,x%d).\n", i, i, i, i > th
            printf "gate(x2_%d,xor,x%d,c%d,s%d).\n", i, i, i, i > th
            printf "gate(a1_%d,and,a%d,b%d,n%d).\n", i, i, i, i > th
            printf "gate(a2_%d,and,x%d,c%d,m%d).\n", i, i, i, i > th
            printf "gate(o1_%d,or,n%d,m%d,c%d).\n", i, i, i, i + 1 > th
            printf "ab(x1_%d).\nab(x2_%d).\nab(a1_%d).\nab(a2_%d).\nab(o1_%d).\n", i, i, i, i, i > hy
            s = (a + b + c) % 2; c = int((a + b + c) / 2)
            if (i == 0 || i == flip) s = 1 - s
            printf "val(s%d,%d).\n", i, s > ob
        }
        printf "val(c%d,%d).\n", bits, c > ob
    }'
}

# The blocks world of examples/planning (action language K, one move per
# step) with n blocks: DIR/blocks.dl (the blocks) and DIR/blocks.plan, whose
# initial state and goal are random towers (each block in random order on
# the table or on top of a tower built so far); the plan length is given by
# -planlength.
gen_blocks() {
    awk -v n="$1" -v seed="$2" -v dir="$3" '
    function towers(   i, j, t, b, top, ntop, s) {
        for (i = 1; i <= n; i++) perm[i] = i
        for (i = n; i > 1; i--) { j = 1 + int(rand() * i); t = perm[i]; perm[i] = perm[j]; perm[j] = t }
        ntop = 0; s = ""
        for (i = 1; i <= n; i++) {
            b = perm[i]
            if (ntop == 0 || rand() < 0.3) { s = s sprintf(" on(b%d, table).", b); ntop++; top[ntop] = b }
            else { j = 1 + int(rand() * ntop); s = s sprintf(" on(b%d, b%d).", b, top[j]); top[j] = b }
        }
        return s
    }
    BEGIN {
        srand(seed)
        bg = dir "/blocks.dl"; pl = dir "/blocks.plan"
        for (i = 1; i <= n; i++) printf "block(b%d).\n", i > bg
        print "location(table).\nlocation(B) :- block(B)." > bg
        print "fluents: on(B, L) requires block(B), location(L).\n         occupied(B) requires block(B)." > pl
        print "actions: move(B, L) requires block(B), location(L)." > pl
        print "always:\n  executable move(B, L) if B != L." > pl
        print "  nonexecutable move(B, L) if occupied(B).\n  nonexecutable move(B, L) if occupied(L)." > pl
        print "  caused on(B, L) after move(B, L).\n  caused -on(B, L) after move(B, L1), on(B, L), L != L1." > pl
        print "  inertial on(B, L).\n  caused occupied(B) if on(B1, B).\n  noConcurrency." > pl
        print "initially:" towers() > pl
        g = towers(); gsub(/\. /, ", ", g); sub(/^ /, "", g); sub(/\.$/, "", g)
        print "goal: " g " ? (1)" > pl
    }'
}

# The one-switch domain: DIR/switch.plan, one action toggling one fluent,
# which is off at first and on at the end of the plan (its length given by
# -planlength): every plan toggles an odd number of times.
gen_switch() {
    cat >"$1/switch.plan" <<'END'
fluents: on.
actions: toggle.
always:
  executable toggle.
  caused on after toggle, -on.
  caused -on after toggle, on.
  inertial on.
  inertial -on.
  noConcurrency.
initially: -on.
goal: on ? (1)
END
}

# n guesses t(i) or f(i) under two #count conditions that contradict each
# other: exactly 2n/3 of them true, and between 5n/6 and 5n/6 + 2 true (at
# 30: 20, and 25 to 27). No answer set; the search refutes every subset.
gen_count_unsat() {
    awk -v n="$1" 'BEGIN {
        for (i = 1; i <= n; i++) printf "g(%d).\n", i
        print "t(I) :- g(I), not f(I)."
        print "f(I) :- g(I), not t(I)."
        printf ":- not #count{I : t(I)} = %d.\n", int(2 * n / 3)
        printf "ra :- %d <= #count{I : t(I)} <= %d.\n", int(5 * n / 6), int(5 * n / 6) + 2
        print ":- not ra."
    }'
}

# Random 3-SAT over n guessed atoms (round(n * ratio / 100) clauses, as
# constraints) under two #count conditions over all of them that keep the
# true atoms between lo and hi percent of n: satisfiable without them, near
# or past unsatisfiability with them.
gen_count_sat() {
    awk -v n="$1" -v ratio="${2:-250}" -v lo="${3:-22}" -v hi="${4:-26}" -v seed="${5:-1}" 'BEGIN {
        srand(seed)
        for (i = 1; i <= n; i++) printf "g(%d).\n", i
        print "t(I) :- g(I), not f(I)."
        print "f(I) :- g(I), not t(I)."
        for (k = int(n * ratio / 100 + 0.5); k > 0; k--) {
            s = ":- "
            for (j = 0; j < 3; j++)
                s = s (j ? ", " : "") (rand() < 0.5 ? "t(" : "f(") 1 + int(rand() * n) ")"
            print s "."
        }
        printf ":- #count{I : t(I)} < %d.\n", int(lo * n / 100)
        printf ":- #count{I : t(I)} > %d.\n", int(hi * n / 100)
    }'
}

# A knapsack of n items of random weights (1 to 30), each worth 10 more than
# it weighs (values close to weights make the optimum hard to prove): the
# items in weigh at most half of all weights, and each item left out costs
# its value (a weak constraint with a variable weight, per item).
gen_knapsack() {
    awk -v n="$1" -v seed="${2:-5}" 'BEGIN {
        srand(seed)
        for (i = 1; i <= n; i++) {
            w = 1 + int(rand() * 30); total += w
            printf "item(%d,%d,%d).\n", i, w, w + 10
        }
        print "in(I) v out(I) :- item(I,W,V)."
        printf ":- #sum{W,I : in(I), item(I,W,V)} > %d.\n", int(total / 2)
        print ":~ out(I), item(I,W,V). [V:1]"
    }'
}

# n + 1 pigeons into n holes, one hole each, no two in one hole: no answer set.
gen_pigeonhole() {
    awk -v n="$1" 'BEGIN {
        for (p = 1; p <= n + 1; p++) printf "pigeon(%d).\n", p
        printf "in(P,1)"
        for (h = 2; h <= n; h++) printf " v in(P,%d)", h
        print " :- pigeon(P)."
        print ":- in(P,H), in(Q,H), P < Q."
    }'
}

# A vertex cover of a random graph of n nodes and 2n edges, each node in it
# costing 1 to 5 (a weak constraint per node).
gen_vertex_cover() {
    awk -v n="$1" -v seed="${2:-9}" 'BEGIN {
        srand(seed)
        for (i = 1; i <= n; i++) printf "node(%d,%d).\n", i, 1 + int(rand() * 5)
        for (k = 0; k < 2 * n; k++) {
            a = 1 + int(rand() * n); b = 1 + int(rand() * n)
            if (a != b) printf "edge(%d,%d).\n", a, b
        }
        print "in(I) v out(I) :- node(I,C)."
        print ":- edge(I,J), out(I), out(J)."
        print ":~ in(I), node(I,C). [C:1]"
    }'
}
