#!/usr/bin/env python3
"""Random SQL queries over small random relations, answered by veltra -FS and by
SQLite (Python's sqlite3 module); the result sets must agree.

Two parts: single queries, then files of several query statements whose WITH
elements reuse one another's names and the names of the declared relations
(which they hide within their statement). veltra prints the first statement of
a file only, so every file is run once per statement, rotated to put that
statement first; every statement must be read without an error in every place.

Usage: sql_sqlite.py VELTRA_BINARY
The seeds are fixed; VELTRA_SQL_QUERIES=N sets the number of single queries
(default 120), VELTRA_SQL_FILES=N the number of files of several statements
(default 60) and VELTRA_SQL_SEED=S the seed of both parts (default 18). Exits
77 (skipped) when the sqlite3 module is missing.
"""
import os
import random
import re
import subprocess
import sys
import tempfile

try:
    import sqlite3
except ImportError:
    print("skipped: Python has no sqlite3 module")
    sys.exit(77)

KEYWORDS = ["WITH", "RECURSIVE", "AS", "UNION", "ALL", "SELECT", "DISTINCT", "FROM", "WHERE", "AND",
            "DATALOG-SCHEMA"]
VALUES = [0, 1, 2, "p", "q"]


class Scope:
    """The relations a query may read: name -> attribute list."""

    def __init__(self, relations):
        self.relations = dict(relations)


def make_relations(rng):
    """Three or four base relations, their attributes drawn from a small pool so
    that attribute names are shared between relations."""
    relations = {}
    for name in ["r", "s", "t", "u"][: rng.randint(3, 4)]:
        arity = rng.randint(1, 3)
        relations[name] = rng.sample(["a", "b", "c", "d", "e"], arity)
    return relations


def make_data(rng, relations):
    data = {}
    for name, attributes in relations.items():
        rows = set()
        for _ in range(rng.choice([0, 0, 1, 2, 3, 4, 5, 6])):
            rows.add(tuple(rng.choice(VALUES) for _ in attributes))
        data[name] = sorted(rows, key=str)
    return data


def reference(rng, scope, items, correlation, attribute):
    """A column reference, unqualified where exactly one FROM item has the
    attribute (so that neither system finds it ambiguous)."""
    holders = [c for c, rel in items if attribute in scope.relations[rel]]
    if len(holders) == 1 and rng.random() < 0.5:
        return attribute
    return correlation + "." + attribute


def make_block(rng, scope, width, readable):
    """One SELECT block of width columns over one to three FROM items of the
    relations in readable, with equality conditions joined by AND."""
    items = []
    used_unaliased = set()
    for i in range(rng.randint(1, 3)):
        relation = rng.choice(readable)
        if relation not in used_unaliased and rng.random() < 0.5:
            used_unaliased.add(relation)
            items.append((relation, relation))
        else:
            items.append(("x%d" % i, relation))
    columns = [(c, a) for c, rel in items for a in scope.relations[rel]]
    if rng.random() < 0.3:  # an item none of whose columns is named still restricts the result
        items.append(("x%d" % len(items), rng.choice(readable)))
    select = [reference(rng, scope, items, *rng.choice(columns)) for _ in range(width)]
    conditions = []
    for _ in range(rng.choice([0, 1, 1, 2, 2, 3, 4])):
        left, right = rng.choice(columns), rng.choice(columns)
        conditions.append(reference(rng, scope, items, *left) + " = " + reference(rng, scope, items, *right))
    text = "SELECT "
    if rng.random() < 0.2:
        text += "DISTINCT "
    text += ", ".join(select) + " FROM "
    text += ", ".join(rel if c == rel else "%s %s%s" % (rel, rng.choice(["", "AS "]), c) for c, rel in items)
    if conditions:
        text += " WHERE " + " AND ".join(conditions)
    return text


def make_union(rng, scope, width, readable):
    blocks = [make_block(rng, scope, width, readable) for _ in range(rng.randint(1, 3))]
    text = blocks[0]
    for block in blocks[1:]:
        operator = rng.choice(["UNION", "UNION ALL"])
        if rng.random() < 0.3:  # SQLite takes no parenthesised members
            block = "{(" + block + ")}"
        text += "\n" + operator + " " + block
    return text


def make_query(rng, relations):
    """A query statement of one of the supported kinds, and its kind."""
    scope = Scope(relations)
    base = list(relations)
    kind = rng.choice(["block", "block", "union", "with", "recursive"])
    width = rng.randint(1, 3)
    if kind == "block":
        return kind, make_block(rng, scope, width, base)
    if kind == "union":
        return kind, make_union(rng, scope, width, base)
    if kind == "with":
        columns = ["w%d" % i for i in range(rng.randint(1, 3))]
        inner = make_union(rng, scope, len(columns), base)
        scope.relations["w"] = columns
        outer = make_block(rng, scope, width, base + ["w", "w"])
        return kind, "WITH w(%s) AS (%s)\n%s" % (", ".join(columns), inner, outer)
    # The transitive closure of two columns of a relation, then a block over it.
    binary = [name for name in base if len(relations[name]) >= 2] or [base[0]]
    relation = rng.choice(binary)
    attributes = relations[relation]
    first, second = (rng.sample(attributes, 2) if len(attributes) >= 2 else (attributes[0], attributes[0]))
    exit_block = "SELECT %s.%s, %s.%s FROM %s" % (relation, first, relation, second, relation)
    step = "SELECT %s.%s, tc.y FROM %s, tc WHERE %s.%s = tc.x" % (relation, first, relation, relation, second)
    scope.relations["tc"] = ["x", "y"]
    outer = make_block(rng, scope, width, ["tc", "tc"] + base)
    return kind, "WITH RECURSIVE tc(x, y) AS (%s UNION %s)\n%s" % (exit_block, step, outer)


def element_columns(rng, name):
    """The column list of a WITH element: attribute names that base relations
    also use, or names of its own."""
    count = rng.randint(1, 3)
    if rng.random() < 0.5:
        return rng.sample(["a", "b", "c", "d", "e"], count)
    return ["%sc%d" % (name, i) for i in range(count)]


def with_scope(relations, elements):
    """The relations a block reads inside a statement: the elements in scope
    hide base relations of the same name."""
    scope = Scope(relations)
    scope.relations.update(elements)
    return scope


def make_element(rng, relations, name, columns, hidden):
    """A WITH element: name(columns) AS (a union over the base relations but
    those in hidden, which would be references to elements not yet declared
    or to itself), sometimes with a WITH of its own inside."""
    base = [b for b in relations if b not in hidden]
    if rng.random() < 0.2:
        inner = rng.choice(["w", "v", name] + (base if len(base) > 1 else []))
        inner_columns = element_columns(rng, inner)
        inner_base = [b for b in base if b != inner]
        body = make_union(rng, Scope(relations), len(inner_columns), inner_base)
        scope = with_scope(relations, {inner: inner_columns})
        block = make_block(rng, scope, len(columns), [inner, inner] + [b for b in base if b != inner])
        query = "WITH %s(%s) AS (%s)\n%s" % (inner, ", ".join(inner_columns), body, block)
    else:
        query = make_union(rng, Scope(relations), len(columns), base)
    return "%s(%s) AS (%s)" % (name, ", ".join(columns), query)


def make_statement(rng, relations):
    """One statement of a file of several: a plain block, or WITH elements named
    w, v, tc or like a base relation, so that names repeat between statements."""
    base = list(relations)
    kind = rng.choice(["plain", "with", "with", "two-elements", "recursive"])
    width = rng.randint(1, 3)
    names = ["w", "w", "v"] + base
    if kind == "plain":
        return kind, make_block(rng, Scope(relations), width, base)
    if kind == "with":
        name = rng.choice(names)
        columns = element_columns(rng, name)
        element = make_element(rng, relations, name, columns, {name})
        outer = make_block(rng, with_scope(relations, {name: columns}), width, base + [name, name])
        return kind, "WITH %s\n%s" % (element, outer)
    if kind == "two-elements":
        first, second = rng.sample(names, 2)
        if first == second:
            second = "v" if first != "v" else "w"
        first_columns, second_columns = element_columns(rng, first), element_columns(rng, second)
        element1 = make_element(rng, relations, first, first_columns, {first, second})
        # The second element may read the first, under its name.
        inner_relations = dict(relations)
        inner_relations[first] = first_columns
        element2 = make_element(rng, inner_relations, second, second_columns, {second})
        scope = with_scope(relations, {first: first_columns, second: second_columns})
        outer = make_block(rng, scope, width, base + [first, second])
        return kind, "WITH %s,\n%s\n%s" % (element1, element2, outer)
    name = rng.choice(["tc", "tc"] + base)
    binary = [b for b in base if len(relations[b]) >= 2 and b != name] or [b for b in base if b != name]
    relation = rng.choice(binary)
    attributes = relations[relation]
    first, second = (rng.sample(attributes, 2) if len(attributes) >= 2 else (attributes[0], attributes[0]))
    exit_block = "SELECT %s.%s, %s.%s FROM %s" % (relation, first, relation, second, relation)
    step = "SELECT %s.%s, %s.y FROM %s, %s WHERE %s.%s = %s.x" % (relation, first, name, relation, name,
                                                                  relation, second, name)
    outer = make_block(rng, with_scope(relations, {name: ["x", "y"]}), width, [name, name] + base)
    return kind, "WITH RECURSIVE %s(x, y) AS (%s UNION %s)\n%s" % (name, exit_block, step, outer)


def value_text(value):
    return str(value)


def lower_keywords(text):
    for keyword in KEYWORDS:
        text = text.replace(keyword + " ", keyword.lower() + " ").replace(keyword + "\n", keyword.lower() + "\n")
    return text


def program_text(data):
    return "".join("%s(%s).\n" % (name, ", ".join(value_text(v) for v in row))
                   for name, rows in data.items() for row in rows)


def sql_text(relations, queries, lower):
    """A ".sql" file: the declarations, then the query statements."""
    schema = "DATALOG-SCHEMA " + ", ".join("%s(%s)" % (n, ", ".join(a)) for n, a in relations.items()) + ";\n"
    text = "-- a random query\n" + schema
    text += "".join(query.replace("{(", "(").replace(")}", ")") + ";\n" for query in queries)
    return lower_keywords(text) if lower else text


def run_veltra_files(binary, workdir, program, text):
    """veltra's printed result: its status, standard error and rows."""
    with open(os.path.join(workdir, "data.dl"), "w") as f:
        f.write(program)
    with open(os.path.join(workdir, "query.sql"), "w") as f:
        f.write(text)
    result = subprocess.run([binary, "-silent", "-FS", "data.dl", "query.sql"], cwd=workdir,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    rows = []
    for line in result.stdout.decode().splitlines():
        rows.append(tuple(v for v in line.split("\t") if v != ""))
    return result.returncode, result.stderr.decode(), rows


def run_veltra(binary, workdir, relations, data, query, rng):
    program = program_text(data)
    text = sql_text(relations, [query], rng.random() < 0.3)
    status, stderr, rows = run_veltra_files(binary, workdir, program, text)
    return status, stderr, rows, text, program


def sqlite_database(relations, data):
    connection = sqlite3.connect(":memory:")
    for name, attributes in relations.items():
        connection.execute("CREATE TABLE %s (%s)" % (name, ", ".join(attributes)))
        for row in data[name]:
            connection.execute("INSERT INTO %s VALUES (%s)" % (name, ", ".join("?" * len(row))), row)
    return connection


def sqlite_rows(connection, query):
    """The set of rows SQLite gives. Every SELECT is made DISTINCT first: the
    queries have no aggregates, so their sets of rows stay the same, while
    SQLite's bags of duplicates could grow beyond any memory when a WITH
    element joins other bags (as in file 101 of seed 31)."""
    text = re.sub(r"\bSELECT\b(?!\s+DISTINCT\b)", "SELECT DISTINCT", query.replace("{(", "").replace(")}", ""))
    return {tuple(value_text(v) for v in row) for row in connection.execute(text)}


def run_sqlite(relations, data, query):
    connection = sqlite_database(relations, data)
    rows = sqlite_rows(connection, query)
    connection.close()
    return rows


def compare(status, stderr, rows, expected):
    """What is wrong with veltra's answer, or None."""
    if status != 0 or stderr:
        return "status %d, stderr:\n%s" % (status, stderr)
    if len(rows) != len(set(rows)):
        return "duplicate rows: %s" % rows
    if set(rows) != expected:
        return "veltra %s\nsqlite %s" % (sorted(set(rows)), sorted(expected))
    return None


def check_files(binary, workdir, count, seed):
    """Files of two to four statements, each run with every statement first.
    Returns the number of files with a difference and the counts of the kinds
    of statements and of the comparisons made."""
    rng = random.Random(seed * 7919 + 1)
    failures = 0
    kinds = {}
    comparisons = 0
    for index in range(count):
        relations = make_relations(rng)
        data = make_data(rng, relations)
        statements = [make_statement(rng, relations) for _ in range(rng.randint(2, 4))]
        for kind, _ in statements:
            kinds[kind] = kinds.get(kind, 0) + 1
        queries = [query for _, query in statements]
        lower = rng.random() < 0.3
        connection = sqlite_database(relations, data)
        expected = [sqlite_rows(connection, query) for query in queries]
        connection.close()
        program = program_text(data)
        problems = []
        for first in range(len(queries)):
            rotated = queries[first:] + queries[:first]
            text = sql_text(relations, rotated, lower)
            comparisons += 1
            problem = compare(*run_veltra_files(binary, workdir, program, text), expected[first])
            if problem:
                problems.append("--- query.sql\n%s%s\n" % (text, problem))
        if problems:
            failures += 1
            print("file %d (seed %d) differs:\n--- data.dl\n%s%s" % (index, seed, program, "".join(problems)))
    return failures, kinds, comparisons


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    binary = os.path.abspath(sys.argv[1])
    count = int(os.environ.get("VELTRA_SQL_QUERIES", "120"))
    file_count = int(os.environ.get("VELTRA_SQL_FILES", "60"))
    seed = int(os.environ.get("VELTRA_SQL_SEED", "18"))
    rng = random.Random(seed)
    failures = 0
    kinds = {}
    with tempfile.TemporaryDirectory() as workdir:
        for index in range(count):
            relations = make_relations(rng)
            data = make_data(rng, relations)
            kind, query = make_query(rng, relations)
            kinds[kind] = kinds.get(kind, 0) + 1
            expected = run_sqlite(relations, data, query)
            status, stderr, rows, text, program = run_veltra(binary, workdir, relations, data, query, rng)
            problem = compare(status, stderr, rows, expected)
            if problem:
                failures += 1
                print("query %d (seed %d, %s) differs:\n--- data.dl\n%s--- query.sql\n%s%s\n"
                      % (index, seed, kind, program, text, problem))
        file_failures, statement_kinds, comparisons = check_files(binary, workdir, file_count, seed)
    print("kinds: " + ", ".join("%s %d" % (k, n) for k, n in sorted(kinds.items())))
    print("%d passed, %d failed" % (count - failures, failures))
    print("files of several statements: " + ", ".join("%s %d" % (k, n) for k, n in sorted(statement_kinds.items())))
    print("%d files (%d runs) passed, %d failed" % (file_count - file_failures, comparisons, file_failures))
    return 1 if failures or file_failures else 0


if __name__ == "__main__":
    sys.exit(main())
