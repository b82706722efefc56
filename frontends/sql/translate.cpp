// frontends/sql/translate.cpp: one SELECT block becomes one rule: correlations
// in scope, attribute references bound to variables and unified by "=", the
// head from the select list and one body literal per FROM item.
#include "frontends/sql/translate.h"

#include <algorithm>
#include <iostream>

#include "core/rule.h"
#include "core/finish.h"
#include "input/parse.h"

namespace veltra {

// Each relation's attribute names in declaration order; buildBodyLiterals uses this order as the
// argument order of the relation's body literal.
std::map<std::string, std::vector<std::string>> sqlSchemas;
// For each attribute, the relations that declare it, in declaration order; resolveAttribute picks
// the first of them that has a correlation in the current block.
std::map<std::string, std::vector<std::string>> sqlAttributeRelations;
// Correlation name to relation for the current block only. Being an ordered map, it makes
// emitQueryRule write body literals in alphabetical order of correlation.
std::map<std::string, std::string> sqlCorrelations;
// For each relation, its correlations in the current block in order of registration; more than one
// makes an unqualified attribute of it ambiguous.
std::map<std::string, std::vector<std::string>> sqlRelationCorrelations;
// Correlation, then attribute, to its binding: a variable number or a constant. Unification
// rewrites these entries in place.
std::map<std::string, std::map<std::string, BINDING>> sqlBindings;
// Points into the values of sqlBindings. Map nodes do not move on insertion, so these pointers
// stay valid while the WHERE clause adds bindings, and the head built afterwards sees every
// unification.
std::vector<BINDING*> sqlSelectList;
// A stack whose top is the predicate the current SELECT block writes. openSQLScope puts the file's
// result predicate at the bottom, and each WITH element pushes its own predicate above it.
std::vector<std::string> sqlResultNames;
NAMEGENERATOR sqlInternNames{"sql2dl__intern", 0};
NAMEGENERATOR sqlVariableNames{"X", 0};
std::string sqlResultPredicate;

// Frees the tree without recursion. Each node's children are moved onto pending before the node is
// released, so every destroyed node has no children left and the nested destructor calls stay one
// level deep.
SSC_Tree::~SSC_Tree() {
    std::vector<std::unique_ptr<SSC_Tree>> pending;
    if (left) pending.push_back(std::move(left));
    if (right) pending.push_back(std::move(right));
    while (!pending.empty()) {
        std::unique_ptr<SSC_Tree> tree = std::move(pending.back());
        pending.pop_back();
        if (tree->left) pending.push_back(std::move(tree->left));
        if (tree->right) pending.push_back(std::move(tree->right));
    }
}

namespace {

// What a WITH element hid when it was entered, put back when its scope ends:
// the relation's schema and the attribute lists that held its name or got
// one of its columns, as they were.
struct WITHSCOPEENTRY {
    // The element's name, under which the hidden schema is restored.
    std::string name;
    // Tells leaveWithScope whether to restore hiddenSchema or to erase the element's schema.
    bool hadSchema = false;
    std::vector<std::string> hiddenSchema;
    // Each attribute's relation list as it was before the element. An empty list means the
    // attribute had no entry and is erased on restore.
    std::vector<std::pair<std::string, std::vector<std::string>>> hiddenAttributes;
};

std::vector<WITHSCOPEENTRY> withScope;                            // innermost last
std::map<std::string, std::vector<std::string>> withPredicates;  // element name: its predicates, innermost last
std::map<std::string, std::string> withElementNames;              // predicate: the element's name
int32_t withPredicateCounter = 0;  // never reset: every element of a run gets a predicate of its own

// Leaves withPredicateCounter alone, so predicate names are not reused within a run.
void clearWithScope() {
    withScope.clear();
    withPredicates.clear();
    withElementNames.clear();
}

// Resets the variable counter, so every rule numbers its variables from 0.
void clearBlockScope() {
    sqlRelationCorrelations.clear();
    sqlCorrelations.clear();
    sqlBindings.clear();
    sqlSelectList.clear();
    sqlVariableNames.counter = 0;
}

void printNameLine(const std::string& name) { std::cerr << "         " << name << '\n'; }

// The status numbers in use: 1 for an unknown relation, attribute, correlation or too many
// variables; 2 and 1 for ambiguity; 3 for contradictory constants; 4 for unsupported constructs; 5
// for internal errors; 6 and 7 for type mismatches; 8 for duplicate correlations; 9 for a
// correlation not in scope.
[[noreturn]] void endWithStatus(int status) {
    std::cerr.flush();
    finish(status);
}

// Numbers come from the per-block counter, so they stay distinct within one rule.
BINDING freshVariable() {
    BINDING b;
    b.variable = sqlVariableNames.counter++;
    return b;
}

// An atom of the predicate; that of a WITH element is shown under the
// element's name from its first atom on, so that dumps and the arity message
// name it as the query does.
ATOM relationAtom(const std::string& predicate, const std::vector<TERM>& terms) {
    // An empty term list gives a nullary atom. emplace keeps the name shown first for the
    // predicate.
    ATOM atom(predicate.c_str(), terms.empty() ? nullptr : &terms, KIND_UNKNOWN);
    auto element = withElementNames.find(predicate);
    if (element != withElementNames.end()) predicateTable.shownNames.emplace(atom.predicate, element->second);
    return atom;
}

// The attribute list of attribute, saved in entry unless it already is.
void saveAttributeList(WITHSCOPEENTRY& entry, const std::string& attribute) {
    // The first saved copy must win. enterWithElement saves the lists naming the element before it
    // strips the name from them, so saving a column's list again afterwards would record the
    // stripped list instead.
    for (const auto& saved : entry.hiddenAttributes)
        if (saved.first == attribute) return;
    auto list = sqlAttributeRelations.find(attribute);
    // An attribute with no list is saved as empty, which leaveWithScope reads as "erase".
    entry.hiddenAttributes.emplace_back(attribute, list == sqlAttributeRelations.end() ? std::vector<std::string>()
                                                                                        : list->second);
}

TERM termOfBinding(const BINDING& b) {
    return b.isVariable ? variableTerm(b.variable) : symbolTerm(b.constant.c_str());
}

// The correlation of a column reference, which must be in scope and whose
// relation must declare the attribute.
std::string checkedCorrelation(const SSC_RelSpec& reference) {
    // Unqualified references go through resolveAttribute, which ends the run when the attribute is
    // missing or ambiguous.
    std::string correlation = reference.correlation.empty() ? resolveAttribute(reference.attribute) : reference.correlation;
    auto c = sqlCorrelations.find(correlation);
    if (c == sqlCorrelations.end()) {
        std::cout.flush();
        std::cerr << "At line " << lineNumber << ":\n"
                  << "Error: Correlation " << correlation << " doesn't exist in the current context.\n";
        endWithStatus(9);
    }
    // The relation is known to be declared, because registerCorrelation refused undeclared ones.
    const std::vector<std::string>& attributes = sqlSchemas[c->second];
    if (std::find(attributes.begin(), attributes.end(), reference.attribute) == attributes.end()) {
        std::cout.flush();
        std::cerr << "At line " << lineNumber << ":\n"
                  << "Error: Relation '" << c->second << "'";
        if (correlation != c->second) std::cerr << " (correlation '" << correlation << "')";
        std::cerr << " has no attribute '" << reference.attribute << "'.\n";
        endWithStatus(1);
    }
    return correlation;
}

// The binding of a column reference, a fresh variable when it has none yet.
BINDING& bindingOfReference(const std::string& correlation, const std::string& attribute) {
    // registerBinding stores a copy, so the binding is looked up again to return a reference into
    // sqlBindings itself.
    if (BINDING* b = findBinding(correlation, attribute)) return *b;
    registerBinding(correlation, attribute, freshVariable());
    BINDING* b = findBinding(correlation, attribute);
    if (!b) {
        printStatementPosition();
        std::cerr << "Internal Error: A Binding just registered for a scalar value wasn't found again.\n";
        endWithStatus(5);
    }
    return *b;
}

// Renumbers the variables of a rule densely, in order of first occurrence,
// when a number reached the limit but their count did not; more distinct
// variables than the limit end the run.
void limitVariables(ATOM& head, CONJUNCTION& body) {
    // Pointers to every variable term of the rule, head first, so that renumbering can rewrite
    // them in place.
    std::vector<TERM*> terms;
    auto collect = [&terms](ATOM& atom) {
        if (TERMLIST* ts = atom.terms())
            for (TERM& t : *ts)
                if (t.isVariable()) terms.push_back(&t);
    };
    collect(head);
    for (LITERAL& l : body.literals) collect(l);
    int32_t highest = -1;
    for (const TERM* t : terms) highest = std::max(highest, t->index);
    // No variable number reached the limit, so the numbering stays as it is.
    if (highest < MAXVARIABLES) return;
    std::map<int32_t, int32_t> renumbered;
    for (TERM* t : terms) {
        // emplace keeps the first number given to an index, and a new index gets the current map
        // size. For example, indices 7, 900, 7, 12 become 0, 1, 0, 2.
        auto [it, isNew] = renumbered.emplace(t->index, static_cast<int32_t>(renumbered.size()));
        (void)isNew;
        t->index = it->second;
    }
    // Renumbering cannot help when the count of distinct variables itself exceeds the limit.
    if (renumbered.size() > size_t(MAXVARIABLES)) {
        printStatementPosition();
        std::cerr << "Error: The query needs " << renumbered.size() << " variables in one rule; at most "
                  << MAXVARIABLES << " are supported.\n";
        endWithStatus(1);
    }
}

// The head predicate becomes a derived one; facts already read for it turn
// into bodiless rules, as a rule of the main language does.
void classifyHead(const ATOM& head) {
    // A reference into the table, so the assignment below changes the predicate's kind.
    int32_t& kind = predicateTable.kinds[head.predicate];
    if (kind == KIND_IDB) return;
    bool hadFacts = kind != KIND_UNKNOWN;
    kind = KIND_IDB;
    // Only a predicate that had a kind other than unknown, and has a slot in byPredicate, can hold
    // facts to move.
    if (!hadFacts || size_t(head.predicate) >= edbFacts.byPredicate.size()) return;
    auto& facts = edbFacts.byPredicate[head.predicate];
    for (const ATOM& fact : facts) {
        // Each stored fact becomes a rule with the fact as its single head and no body. The facts
        // are then cleared so that they are not counted twice.
        std::vector<ATOM> factHead(1, fact);
        rules.emplace_back(&factHead, nullptr);
    }
    facts.clear();
}

}  // namespace

// Prepares a new file. The intern generator restarts, so the result predicate is the first intern
// name, and it sits at the bottom of sqlResultNames for top-level blocks to write.
void openSQLScope() {
    sqlSchemas.clear();
    sqlAttributeRelations.clear();
    clearBlockScope();
    clearWithScope();
    sqlResultNames.clear();
    sqlInternNames = NAMEGENERATOR{"sql2dl__intern", 0};
    sqlVariableNames = NAMEGENERATOR{"X", 0};
    sqlResultNames.push_back(sqlInternNames.freshName());
    sqlResultPredicate = sqlResultNames.back();
}

// Does not reset sqlResultPredicate, which printSQLResult still needs after grounding.
void closeSQLScope() {
    sqlSchemas.clear();
    sqlAttributeRelations.clear();
    clearBlockScope();
    clearWithScope();
    sqlResultNames.clear();
    sqlInternNames.counter = 0;
}

void printStatementPosition() {
    std::cout.flush();
    std::cerr << "In statement ending at line " << lineNumber << ":\n";
}

void refuseUnsupported(const char* message) {
    printStatementPosition();
    std::cerr << "Error: " << message << ".\n";
    endWithStatus(4);
}

// A later declaration replaces the schema, and the relation is appended to each attribute's list
// again.
void declareRelation(const std::string& relation, const std::vector<std::string>& attributes) {
    sqlSchemas[relation] = attributes;
    for (const std::string& a : attributes) sqlAttributeRelations[a].push_back(relation);
}

// The element hides a relation of its name: the relation's schema and its
// entries in the attribute lists are set aside until the scope ends.
void enterWithElement(const std::string& name, const std::vector<std::string>& columns) {
    // Order matters here. The element's schema is hidden first, then every attribute list naming
    // the element is saved and stripped of it, then the lists of its columns are saved. Only after
    // that is the element declared, which adds it to those column lists.
    WITHSCOPEENTRY entry;
    entry.name = name;
    auto schema = sqlSchemas.find(name);
    if (schema != sqlSchemas.end()) {
        entry.hadSchema = true;
        entry.hiddenSchema = std::move(schema->second);
    }
    for (auto& [attribute, relations] : sqlAttributeRelations) {
        if (std::find(relations.begin(), relations.end(), name) == relations.end()) continue;
        entry.hiddenAttributes.emplace_back(attribute, relations);
        relations.erase(std::remove(relations.begin(), relations.end(), name), relations.end());
    }
    for (const std::string& column : columns) saveAttributeList(entry, column);
    withScope.push_back(std::move(entry));
    declareRelation(name, columns);
    // A name with counter 3 and element t gives "__with3_t"; the counter makes each element's
    // predicate distinct from every relation and from every other element.
    std::string predicate = "__with" + std::to_string(withPredicateCounter++) + "_" + name;
    withPredicates[name].push_back(predicate);
    withElementNames.emplace(predicate, name);
    // The element's own SELECT block now writes into its predicate.
    sqlResultNames.push_back(predicate);
}

// Only the result target is popped; the element stays visible to later parts of the query until
// leaveWithScope.
void leaveWithElement() { sqlResultNames.pop_back(); }

void leaveWithScope(int32_t count) {
    // Restores the count innermost entries, stopping early when the scope has fewer.
    for (; count > 0 && !withScope.empty(); --count) {
        WITHSCOPEENTRY& entry = withScope.back();
        for (auto& [attribute, relations] : entry.hiddenAttributes) {
            if (relations.empty())
                sqlAttributeRelations.erase(attribute);
            else
                sqlAttributeRelations[attribute] = std::move(relations);
        }
        if (entry.hadSchema)
            sqlSchemas[entry.name] = std::move(entry.hiddenSchema);
        else
            sqlSchemas.erase(entry.name);
        // The entry exists because enterWithElement pushed a predicate under the same name.
        auto predicates = withPredicates.find(entry.name);
        predicates->second.pop_back();
        if (predicates->second.empty()) withPredicates.erase(predicates);
        withScope.pop_back();
    }
}

// The innermost WITH element of the name shadows a declared relation; otherwise the relation's own
// name is its predicate.
const std::string& predicateOfRelation(const std::string& relation) {
    auto predicates = withPredicates.find(relation);
    return predicates == withPredicates.end() ? relation : predicates->second.back();
}

void registerCorrelation(const std::string& correlation, const std::string& relation) {
    auto earlier = sqlCorrelations.find(correlation);
    if (earlier != sqlCorrelations.end()) {
        std::cout.flush();
        std::cerr << "At Selectlist on line " << lineNumber << ":\n"
                  << "Error: Correlation " << correlation << " already exists.\n";
        // A correlation equal to its relation's name marks an unaliased FROM item; the hint
        // depends on which of the two clashing items was unaliased.
        bool newUnaliased = correlation == relation;
        bool earlierUnaliased = earlier->second == correlation;
        if (newUnaliased && earlierUnaliased)
            std::cerr << "       You probably have the same relation twice in your selectlist,\n"
                      << "       without defining aliases\n";
        else if (newUnaliased)
            std::cerr << "       You've used this unaliased relation as a correlation before.\n";
        else if (earlierUnaliased)
            std::cerr << "       You've used this correlation as an unaliased relation before.\n";
        endWithStatus(8);
    }
    if (sqlSchemas.find(relation) == sqlSchemas.end()) {
        std::cout.flush();
        std::cerr << "At line " << lineNumber << ":\n"
                  << "Error: Relation '" << relation << "' is not declared.\n";
        endWithStatus(1);
    }
    sqlCorrelations.emplace(correlation, relation);
    sqlRelationCorrelations[relation].push_back(correlation);
}

// Returns the correlation of the first declaring relation that is active in the block. For
// example, if both r and s declare a and the block reads FROM r, s, nothing is returned: both are
// listed and the run ends with status 2.
std::string resolveAttribute(const std::string& attribute) {
    auto entry = sqlAttributeRelations.find(attribute);
    if (entry == sqlAttributeRelations.end() || entry->second.empty()) {
        std::cout.flush();
        std::cerr << "Error: reference to undefined attribute '" << attribute << "'\n";
        endWithStatus(1);
    }
    const std::vector<std::string>& relations = entry->second;
    auto correlationsOf = [](const std::string& relation) -> const std::vector<std::string>* {
        auto it = sqlRelationCorrelations.find(relation);
        return it == sqlRelationCorrelations.end() || it->second.empty() ? nullptr : &it->second;
    };
    size_t first = 0;
    while (first < relations.size() && !correlationsOf(relations[first])) ++first;
    if (first == relations.size()) {
        std::cout.flush();
        std::cerr << "At line " << lineNumber << ":\n"
                  << "Error: Attribute '" << attribute << "' doesn't occur in any active relation\n";
        endWithStatus(2);
    }
    const std::string& r1 = relations[first];
    const std::vector<std::string>& c1s = *correlationsOf(r1);
    const std::string& c1 = c1s[0];
    int status = 0;
    // The first active relation has several correlations, for example FROM r x, r y, so status 1
    // is set, and later candidates are still listed before the run ends.
    if (c1s.size() > 1) {
        printStatementPosition();
        std::cerr << "Error: Attribute '" << attribute << "' is ambiguous.\n"
                  << "       There are several Correlation names for a matching relation\n"
                  << "       You'll have to qualify the attribute.\n"
                  << "       Relation:\n";
        printNameLine(r1);
        std::cerr << "       Correlations:\n";
        for (const std::string& c : c1s) printNameLine(c);
        status = 1;
    }
    // Makes sure the candidate header and the first relation are printed only once.
    bool listed = false;
    for (size_t i = first + 1; i < relations.size(); ++i) {
        const std::vector<std::string>* cs = correlationsOf(relations[i]);
        if (!cs) continue;
        if (!listed) {
            if (status == 1) {
                std::cerr << "       There are even other relations having the same attribute:\n";
            } else {
                printStatementPosition();
                std::cerr << "Error: Attribute '" << attribute << "' is ambiguous.\n"
                          << "       You'd better qualifiy it.\n"
                          << "       Candidate relations/correlations are:\n";
            }
            std::cerr << "       Relation:\n";
            printNameLine(r1);
            std::cerr << "       Correlation(s):\n";
            printNameLine(c1);
            listed = true;
            if (status == 0) status = 2;
        }
        std::cerr << "       Relation:\n";
        printNameLine(relations[i]);
        std::cerr << "       Correlation(s):\n";
        for (const std::string& c : *cs) printNameLine(c);
    }
    if (status != 0) endWithStatus(status);
    return c1;
}

BINDING* findBinding(const std::string& correlation, const std::string& attribute) {
    auto c = sqlBindings.find(correlation);
    if (c == sqlBindings.end()) return nullptr;
    auto a = c->second.find(attribute);
    return a == c->second.end() ? nullptr : &a->second;
}

// A second binding for the same column is unified with the first. A copy is passed so that the
// caller's binding is not rewritten.
void registerBinding(const std::string& correlation, const std::string& attribute, const BINDING& binding) {
    if (BINDING* existing = findBinding(correlation, attribute)) {
        BINDING copy = binding;
        unifyBindings(*existing, copy);
        return;
    }
    sqlBindings[correlation].emplace(attribute, binding);
}

void substituteVariable(int32_t variable, const BINDING& replacement) {
    // Without the copy, the loop could overwrite the replacement while it is still reading it.
    BINDING copy = replacement;  // replacement may itself be among the bindings
    for (auto& [correlation, attributes] : sqlBindings)
        for (auto& [attribute, b] : attributes)
            if (b.isVariable && b.variable == variable) b = copy;
}

// If both sides are variables, a takes b's number and every binding holding a's former number
// follows it, so X0 = X2 turns every X0 into X2. A variable facing a constant becomes that
// constant everywhere. Two unequal constants end the run.
void unifyBindings(BINDING& a, BINDING& b) {
    if (a.isVariable && b.isVariable) {
        if (a.variable == b.variable) return;
        int32_t former = a.variable;
        a.variable = b.variable;
        substituteVariable(former, b);
    } else if (a.isVariable) {
        int32_t former = a.variable;
        a = b;
        substituteVariable(former, b);
    } else if (b.isVariable) {
        int32_t former = b.variable;
        b = a;
        substituteVariable(former, a);
    } else if (a.constant != b.constant) {
        printStatementPosition();
        std::cerr << "Error: One condition will always be false.\n"
                  << "         The query will always be empty.\n"
                  << "Error: Cannot handle this yet.\n";
        endWithStatus(3);
    }
}

// Fills in the correlation of an unqualified column before checking it, then records a pointer to
// the column's binding, which is created if it does not exist yet.
void SSC_RelSpec::addToSelectList() {
    if (correlation.empty()) correlation = resolveAttribute(attribute);
    checkedCorrelation(*this);
    sqlSelectList.push_back(&bindingOfReference(correlation, attribute));
}

void SSC_Operator::addToSelectList() {
    printStatementPosition();
    std::cerr << "Error: Complex select lists not supported yet.\n";
    endWithStatus(4);
}

// Only a column reference yields a binding; any other node ends the run with a status that tells a
// boolean operator (6) from an unsupported one (4).
BINDING& evalScalar(const SSC_Tree& tree) {
    if (!tree.node) refuseUnsupported("Numeric literals not supported yet");
    if (tree.node->nodeType == SSC_RELSPEC) {
        const auto& reference = static_cast<const SSC_RelSpec&>(*tree.node);
        return bindingOfReference(checkedCorrelation(reference), reference.attribute);
    }
    if (tree.node->nodeType != SSC_OPERATOR) {
        printStatementPosition();
        std::cerr << "Internal Error: Undefined SSC_Tree Nodetype\n";
        endWithStatus(5);
    }
    int32_t op = static_cast<const SSC_Operator&>(*tree.node).op;
    printStatementPosition();
    if (op == SQL_EQUALS || op == SQL_AND) {
        std::cerr << "Error: Boolean operator encountered where scalar was expected.\n";
        endWithStatus(6);
    }
    std::cerr << "Error: Operators other than = and AND are not supported yet.\n";
    endWithStatus(4);
}

// AND chains are walked with an explicit stack, left operand first, so that
// a long chain cannot exhaust the call stack.
void evalCondition(const SSC_Tree& root) {
    // The right operand is pushed before the left, so the left one is popped and evaluated first.
    std::vector<const SSC_Tree*> pending(1, &root);
    while (!pending.empty()) {
        const SSC_Tree& tree = *pending.back();
        pending.pop_back();
        if (!tree.node || (tree.node->nodeType != SSC_RELSPEC && tree.node->nodeType != SSC_OPERATOR)) {
            printStatementPosition();
            std::cerr << "Internal Error: Undefined SSC_Tree Nodetype\n";
            endWithStatus(5);
        }
        if (tree.node->nodeType == SSC_RELSPEC) {
            printStatementPosition();
            std::cerr << "Error: Scalar value encountered where boolean was expected.\n";
            endWithStatus(7);
        }
        int32_t op = static_cast<const SSC_Operator&>(*tree.node).op;
        if (op == SQL_AND) {
            pending.push_back(tree.right.get());
            pending.push_back(tree.left.get());
        } else if (op == SQL_EQUALS) {
            // Equality adds no literal: the two sides are unified, so the rule repeats the same
            // variable or constant in both places.
            BINDING& left = evalScalar(*tree.left);
            BINDING& right = evalScalar(*tree.right);
            unifyBindings(left, right);
        } else if (op >= SQL_NOTEQUAL && op <= SQL_GREATEREQUAL) {
            refuseUnsupported("Comparison operators other than = are not supported yet");
        } else {
            printStatementPosition();
            std::cerr << "Error: Operators other than = and AND are not supported yet.\n";
            endWithStatus(4);
        }
    }
}

void evalWhereClause(const SSC_Tree& tree) {
    // A tree without a node stands for a missing WHERE clause: no condition.
    if (tree.node) evalCondition(tree);
}

// Terms follow the select list order and are read after WHERE unification, so a column equated to
// a constant appears as that constant.
ATOM buildHeadFromSelectList(const std::string& name) {
    std::vector<TERM> terms;
    terms.reserve(sqlSelectList.size());
    for (const BINDING* b : sqlSelectList) terms.push_back(termOfBinding(*b));
    return relationAtom(name, terms);
}

// An attribute that has no binding gets a fresh variable, numbered after the block's other
// variables, so it occurs only once and constrains nothing.
void buildBodyLiterals(const std::string& correlation, CONJUNCTION& body) {
    const std::string& relation = sqlCorrelations[correlation];
    const std::vector<std::string>& attributes = sqlSchemas[relation];
    std::vector<TERM> terms;
    terms.reserve(attributes.size());
    for (const std::string& a : attributes) {
        const BINDING* b = findBinding(correlation, a);
        terms.push_back(b ? termOfBinding(*b) : variableTerm(sqlVariableNames.counter++));
    }
    body.addLiteral(LITERAL(relationAtom(predicateOfRelation(relation), terms), false));
}

// Every FROM item gets its body literal, referenced or not: an item none of
// whose attributes is used still restricts the result (to nothing when it
// is empty), as in SQL.
void emitQueryRule(const std::string& name) {
    ATOM head = buildHeadFromSelectList(name);
    CONJUNCTION body;
    for (const auto& entry : sqlCorrelations) buildBodyLiterals(entry.first, body);
    // Renumbering happens before the rule is stored, so the stored rule already uses dense
    // numbers.
    limitVariables(head, body);
    classifyHead(head);
    std::vector<ATOM> heads(1, std::move(head));
    rules.emplace_back(&heads, &body);
}

// The select list is bound before the WHERE clause is evaluated and the rule is emitted; the block
// scope is cleared afterwards, so the next block starts with no correlations or bindings.
void translateSelectBlock(const SQLSELECTLIST& selectList, const SSC_Tree& where) {
    for (const std::unique_ptr<SSC_Tree>& item : selectList) {
        if (!item->node) refuseUnsupported("Numeric literals not supported yet");
        item->node->addToSelectList();
    }
    evalWhereClause(where);
    emitQueryRule(sqlResultNames.back());
    clearBlockScope();
}

}  // namespace veltra
