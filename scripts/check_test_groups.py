#!/usr/bin/env python3
"""The test files of one folder build into one executable (tests/test_groups.cmake
decides which). Two files of one executable that both define a class, struct,
function or inline variable of the same name outside an anonymous namespace break
the one-definition rule: the linker keeps one of them and a test may run the
other file's helper without a word. This check finds such names before the build,
with the files' own main and global test environments, which would reach every
test of the executable, and Q_OBJECT classes, which the tests build without.

Usage: check_test_groups.py [--tests DIR] [--list FILE] [--show GROUP]
  --tests DIR  the tests folder (default: tests/ of this repository)
  --list FILE  read "group<TAB>file" lines, files relative to DIR, instead of
               asking DIR/test_groups.cmake
  --show GROUP print every definition found in the sources of GROUP
"""
import argparse
import os
import re
import subprocess
import sys
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Linked into every test executable.
SUPPORT_SOURCES = ["support/test_files.cpp", "support/soffice.cpp", "support/small_database.cpp"]
GUI_SUPPORT_SOURCES = ["support/gui_test_main.cxx"]
TEST_MACROS = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P"}
PUNCTUATION = ["::", "->", "==", "!=", "<=", ">=", "&&", "||", "+=", "-=", "*=", "/=", "|=", "&=", "[[", "]]"]


def strip_source(text):
    """The text with comments, literals and preprocessor lines blanked; newlines kept."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#":
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("\n")
                    i += 2
                    continue
                i += 1
            continue
        line_start = False
        if c == "\n":
            line_start = True
            out.append(c)
            i += 1
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
        elif c == '"':
            raw = re.search(r"(?:u8|u|U|L)?R$", text[max(0, i - 3):i])
            if raw and not re.match(r"[A-Za-z0-9_]", text[i - len(raw.group(0)) - 1:i - len(raw.group(0))] or " "):
                delim_end = text.index("(", i)
                closing = ")" + text[i + 1:delim_end] + '"'
                end = text.index(closing, delim_end) + len(closing)
            else:
                end = i + 1
                while end < n and text[end] != '"':
                    end += 2 if text[end] == "\\" else 1
                end += 1
            out.append('""' + "\n" * text.count("\n", i, end))
            i = end
        elif c == "'" and not (i > 0 and re.match(r"[0-9A-Fa-f]", text[i - 1]) and number_before(text, i)):
            end = i + 1
            while end < n and text[end] != "'":
                end += 2 if text[end] == "\\" else 1
            out.append("' '")
            i = end + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def number_before(text, i):
    """Whether the quote at i is a digit separator (1'000) rather than a character literal."""
    j = i
    while j > 0 and re.match(r"[0-9A-Za-z_']", text[j - 1]):
        j -= 1
    return text[j].isdigit()


def tokens(text):
    line = 1
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif c.isspace():
            i += 1
        elif c.isalnum() or c == "_":
            j = i
            while j < n and (text[j].isalnum() or text[j] == "_"):
                j += 1
            yield text[i:j], line
            i = j
        else:
            for p in PUNCTUATION:
                if text.startswith(p, i):
                    yield p, line
                    i += len(p)
                    break
            else:
                yield c, line
                i += 1


class Definition:
    def __init__(self, kind, name, line, macro=None):
        self.kind, self.name, self.line, self.macro = kind, name, line, macro
        self.prefix, self.anonymous = "", False

    def qualified(self):
        return f"{self.prefix}::{self.name}" if self.prefix else self.name


def top_level(decl):
    """The tokens of a declaration outside parentheses, brackets and template argument lists."""
    depth = 0
    out = []
    for t, _ in decl:
        if t in "([<" or t == "[[":
            depth += 1
        elif t in ")]>" or t == "]]":
            depth -= 1
        elif depth == 0:
            out.append(t)
    return out


def after_template_header(decl):
    """The declaration without its leading template <...> headers."""
    i = 0
    while i < len(decl) and decl[i][0] == "template":
        depth = 0
        i += 1
        while i < len(decl):
            t = decl[i][0]
            depth += t == "<"
            depth -= t == ">"
            i += 1
            if depth == 0:
                break
    return decl[i:]


def classify(decl):
    """What a declaration that opens a brace at namespace scope opens, and what it names."""
    words = [t for t, _ in decl]
    if words and words[0] in ("namespace", "inline") and "namespace" in words[:2]:
        name = "".join(words[words.index("namespace") + 1:])
        return ("namespace", name)
    if words == ["extern"]:
        return ("linkage", None)
    body = after_template_header(decl)
    flat = top_level(body)
    if "=" in flat:
        return ("initializer", None)
    paren = next((k for k, (t, _) in enumerate(body) if t == "("), None)
    class_key = next((k for k, (t, _) in enumerate(body) if t in ("class", "struct", "union", "enum")), None)
    if class_key is not None and (paren is None or class_key < paren) and "(" not in flat:
        if body[class_key][0] == "enum":
            return ("initializer", None)
        k = class_key + 1
        while k < len(body) and body[k][0] in ("[[", "alignas"):
            depth = 0
            while k < len(body):
                depth += body[k][0] in ("[[", "(")
                depth -= body[k][0] in ("]]", ")")
                k += 1
                if depth == 0:
                    break
        name = []
        while k < len(body) and (re.match(r"\w", body[k][0]) or body[k][0] == "::") and body[k][0] != "final":
            name.append(body[k][0])
            k += 1
        if not name:
            return ("initializer", None)
        return ("class", Definition("class", "".join(name), body[class_key][1]))
    if paren is None:
        return ("initializer", None)
    if paren == 0:
        return ("function", None)
    head = body[paren - 1][0]
    if head in TEST_MACROS:
        args = [t for t, _ in body[paren + 1:] if re.match(r"\w", t)]
        if len(args) >= 2:
            return ("function", Definition("test", f"{args[0]}.{args[1]}", body[paren][1], head))
        return ("function", None)
    k = paren - 1
    name = [head]
    if not re.match(r"\w", head):
        # operator==, operator() and their kind
        while k > 0 and body[k][0] != "operator":
            k -= 1
            name.insert(0, body[k][0])
    if k > 0 and body[k - 1][0] in ("::", "~"):
        return ("function", None)  # a member or an already declared function; its class is what counts
    if "static" in words[:words.index(head) if head in words else len(words)]:
        return ("function", None)
    return ("function", Definition("function", "".join(name), body[paren - 1][1]))


def inline_variable(decl):
    words = [t for t, _ in decl]
    if "inline" not in words or "(" in top_level(after_template_header(decl)):
        return None
    cut = next((k for k, t in enumerate(words) if t in ("=", "{")), len(words))
    names = [(t, line) for t, line in decl[:cut] if re.match(r"[A-Za-z_]\w*$", t)]
    return Definition("variable", names[-1][0], names[-1][1]) if names else None


def definitions(path):
    """Names a file defines at namespace scope, in anonymous namespaces too."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = strip_source(f.read())
    found = []
    # Each scope: (kind, name); kinds "namespace", "anonymous", "linkage", "class",
    # "function", "initializer" (braces within a declaration, which goes on after them).
    scopes = []
    decl = []
    saved = []
    parens = 0
    for t, line in tokens(text):
        at_namespace = all(kind in ("namespace", "linkage") for kind, _ in scopes)
        if not at_namespace:
            if t == "{":
                scopes.append(("block", None))
            elif t == "}":
                kind, _ = scopes.pop()
                if kind == "initializer":
                    decl = saved.pop()
                elif kind in ("class", "function") and all(k in ("namespace", "linkage") for k, _ in scopes):
                    decl = []
            continue
        if t == "(":
            parens += 1
        elif t == ")":
            parens -= 1
        if t == "{":
            if parens > 0:
                saved.append(decl)
                scopes.append(("initializer", None))
                continue
            kind, what = classify(decl)
            if kind == "namespace":
                scopes.append(("namespace" if what else "anonymous", what))
                decl = []
            elif kind == "linkage":
                scopes.append(("linkage", None))
                decl = []
            elif kind == "initializer":
                saved.append(decl + [(t, line)])
                scopes.append(("initializer", None))
            else:
                if what is not None:
                    found.append(placed(what, scopes))
                scopes.append((kind, None))
        elif t == "}":
            if scopes:
                scopes.pop()
            decl = []
        elif t == ";" and parens == 0:
            variable = inline_variable(decl)
            if variable is not None:
                found.append(placed(variable, scopes))
            decl = []
        else:
            decl.append((t, line))
    return found


def placed(definition, scopes):
    """The definition with the namespace it lands in."""
    definition.prefix = "::".join(name for kind, name in scopes if kind == "namespace")
    definition.anonymous = any(kind == "anonymous" for kind, _ in scopes)
    return definition


def local_includes(path, tests, seen):
    """Headers of the tests and fuzz folders a file includes, transitively."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    folders = (tests + os.sep, os.path.join(ROOT, "fuzz") + os.sep)
    for name in re.findall(r'^\s*#\s*include\s+"([^"]+)"', text, re.M):
        for base in (os.path.dirname(path), tests):
            candidate = os.path.normpath(os.path.join(base, name))
            if candidate.startswith(folders) and os.path.isfile(candidate):
                if candidate not in seen:
                    seen.add(candidate)
                    local_includes(candidate, tests, seen)
                break
    return seen


def read_groups(listing):
    groups = defaultdict(list)
    for row in listing.splitlines():
        if "\t" in row:
            group, rel = row.strip().split("\t")
            groups[group].append(rel)
    return groups


def same_names(group, where):
    problems = []
    for (kind, name), places in sorted(where.items()):
        if len({p for p, _ in places}) > 1:
            at = ", ".join(f"{p}:{line}" for p, line in places)
            problems.append(f"{group}: {kind} {name} is defined outside an anonymous namespace in "
                            f"more than one file of the executable ({at})")
    return problems


def mixed_fixtures(group, suites):
    """Suites whose tests come from different fixture classes, which GoogleTest fails at run time."""
    problems = []
    for suite, uses in sorted(suites.items()):
        plain = {p for p, _, macro, _ in uses if macro == "TEST"}
        with_fixture = {p for p, _, macro, _ in uses if macro != "TEST"}
        own_fixture = {p for p, _, _, own in uses if own}
        if len(own_fixture) > 1 or (plain and with_fixture - plain):
            at = ", ".join(sorted({f"{p}:{line}" for p, line, _, _ in uses}))
            problems.append(f"{group}: the test suite {suite} has tests of different fixtures in one "
                            f"executable, which GoogleTest refuses ({at})")
    return problems


class Checker:
    def __init__(self, tests, show):
        self.tests, self.show = tests, show
        self.cache = {}

    def defined_in(self, path):
        if path not in self.cache:
            self.cache[path] = definitions(path)
        return self.cache[path]

    def sources(self, group, files):
        support = SUPPORT_SOURCES + (GUI_SUPPORT_SOURCES if group.endswith("_gui_tests") else [])
        found = set()
        for rel in files + [s for s in support if os.path.isfile(os.path.join(self.tests, s))]:
            path = os.path.join(self.tests, rel)
            found.add(path)
            found |= local_includes(path, self.tests, set())
        return sorted(found)

    def check(self, group, files):
        problems = []
        where = defaultdict(list)
        suites = defaultdict(list)
        listed = {os.path.join(self.tests, rel) for rel in files}
        for path in self.sources(group, files):
            shown = os.path.relpath(path, ROOT)
            found = self.defined_in(path)
            own_classes = {d.name for d in found if d.kind == "class"}
            for d in found:
                if self.show == group:
                    print(f"{shown}:{d.line}: {d.kind} {d.qualified()}{' (anonymous)' if d.anonymous else ''}")
                if d.kind == "test":
                    suite = d.name.split(".")[0]
                    suites[suite].append((shown, d.line, d.macro, d.macro != "TEST" and suite in own_classes))
                if d.anonymous:
                    continue
                where[(d.kind, d.qualified())].append((shown, d.line))
                if d.kind == "function" and d.qualified() == "main" and path in listed:
                    problems.append(f"{shown}:{d.line}: defines its own main, but shares the executable "
                                    f"{group} with the other tests of its folder")
        for path in self.sources(group, files):
            with open(path, encoding="utf-8", errors="replace") as f:
                text = strip_source(f.read())
            shown = os.path.relpath(path, ROOT)
            if path in listed and re.search(r"\bAddGlobalTestEnvironment\b", text):
                problems.append(f"{shown}: a global test environment would set up every test of {group}")
            if re.search(r"\bQ_(OBJECT|GADGET)\b", text):
                problems.append(f"{shown}: declares a Q_OBJECT class, but the test executables are built "
                                "without moc (tests/CMakeLists.txt)")
        return problems + same_names(group, where) + mixed_fixtures(group, suites)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tests", default=os.path.join(ROOT, "tests"))
    parser.add_argument("--list")
    parser.add_argument("--show")
    options = parser.parse_args()
    tests = os.path.abspath(options.tests)
    if options.list:
        with open(options.list) as f:
            listing = f.read()
    else:
        run = subprocess.run(["cmake", "-P", os.path.join(tests, "test_groups.cmake")],
                             capture_output=True, text=True, check=True)
        listing = run.stderr + run.stdout
    groups = read_groups(listing)
    if not groups:
        sys.exit("check_test_groups: no test files listed")
    checker = Checker(tests, options.show)
    problems = [p for group, files in sorted(groups.items()) for p in checker.check(group, files)]
    if problems:
        print("check_test_groups: test files that build into one executable clash:", file=sys.stderr)
        for p in problems:
            print("  " + p, file=sys.stderr)
        print("Put each test file's own helpers, fixtures and tests in an anonymous namespace "
              "(or rename them).", file=sys.stderr)
        sys.exit(1)
    print(f"check_test_groups: {sum(len(f) for f in groups.values())} test files in {len(groups)} "
          "executables, no clashing names")


if __name__ == "__main__":
    main()
