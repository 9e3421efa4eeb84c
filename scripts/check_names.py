#!/usr/bin/env python3
"""Checks the index of names, docs/names.md, against the tree.

ROOT/docs/names.md holds tables of three columns: a file of the tree, the names defined there (each in backticks, separated by
commas), and a pending mark. A note in parentheses is not checked: "`rtsys_isatty` (for
`isatty`)" checks rtsys_isatty alone.

When is a name defined in its file? The comments are removed, the strings emptied and, for the
declarators below, what stands between parentheses (parameters, conditions, arguments); then:
  - A plain name must stand, as a whole word, in a definition-like place:
      after class, struct, union, enum, namespace or concept (not a declaration ending in ;),
      after using NAME =, after #define, or as the name a typedef declares;
      as an enumerator (the first word of an element inside an enum's braces);
      as a declarator: behind a type (a word that is not an expression or access keyword such as
      return, case or public, or a closing >, * or &), optionally behind Scope::, and before
      ( [ = ; { , or a single colon; or behind "Type a," in a declaration of several names;
      at the very start of a line, optionally behind Scope::, before ( (a definition whose
      return type stands on the line above).
  - A member Scope::name must be defined so inside the braces of a class, struct, union or
    namespace Scope of the file, or out of them as Scope::name; failing that, in a base class
    that Scope's head names, looked up in the file and in the files it includes. A constructor
    Scope::Scope counts where a line of Scope's braces begins with Scope(.
That is a definition-like context, not a parse: it tells a declared name from a word that only
appears in calls, comments and strings, which is what the table needs.

Every name that is not defined in its row's file fails, with a line naming the name, the row (the
page's line) and the file; so does a name that an earlier row lists already (the page names each
once). A row whose pending column is not empty lists names that nobody adds yet: they are checked
and listed, but do not fail; once all of them are defined, the script says that the mark can be
cleared.

    python3 scripts/check_names.py [ROOT]

Exit status: 0 every name outside pending rows is defined, and listed once; 1 a name is not
defined or repeated, or a row's file cannot be read; 2 the page or its table is missing.
"""
import functools
import os
import re
import sys

PAGE = os.path.join("docs", "names.md")
NOT_A_TYPE = {
    "return", "case", "else", "new", "delete", "throw", "goto", "sizeof", "alignof", "typeid",
    "decltype", "static_assert", "co_return", "if", "while", "for", "switch", "do", "not", "and",
    "or", "public", "private", "protected", "virtual", "friend", "class", "struct", "union", "enum",
    "typename", "namespace", "using",
}
_COMMENT_OR_STRING = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                                re.S)
_ENUM_BODY = re.compile(r"\benum\b[^{};]*\{([^}]*)\}")
_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def strip_comments(source):
    """SOURCE without comments and with empty strings; line breaks stay where they were."""

    def keep(match):
        text = match.group(0)
        if text.startswith("/"):
            return "\n" * text.count("\n")
        return text[0] + text[0]

    includes = "\n".join(_INCLUDE.findall(source))
    return _COMMENT_OR_STRING.sub(keep, source), includes


def _declared_after(before, after):
    """Whether a word with BEFORE and AFTER around it on its line is being declared."""
    if not re.match(r"\s*(\(|\[|=(?!=)|;|\{|,|:(?!:))", after):
        return False
    before = re.sub(r"(\w+\s*::\s*)+~?$", "", before)
    if before == "":
        return after.lstrip().startswith("(")  # return type on the line above
    before = before.rstrip()
    if before == "" or before.endswith("->"):
        return False
    if re.search(r"^\s*[\w:<>]+[\s*&]+(\w+\s*(\[[^\]]*\])?\s*(=[^,;]*)?,\s*)+$", before):
        return True  # Type a, b, NAME
    if before[-1] in ">*&":
        return True
    word = re.search(r"(\w+)$", before)
    return bool(word) and word.group(1) not in NOT_A_TYPE and not word.group(1).isdigit()


@functools.lru_cache(maxsize=None)
def _without_parameters(source):
    """SOURCE with everything between parentheses blanked (line breaks kept): a parameter or a
    condition is no definition of the system's names."""
    inner = re.compile(r"\(([^()]*)\)")
    while True:
        flat = inner.sub(lambda m: "\x01" + re.sub(r"[^\n]", "", m.group(1)) + "\x02", source)
        if flat == source:
            return flat.replace("\x01", "(").replace("\x02", ")")
        source = flat


@functools.lru_cache(maxsize=None)
def _patterns(name):
    """The regular expressions that find NAME declared: as a type or macro, as an enumerator, and
    as a word (whose surroundings _declared_after judges)."""
    n = re.escape(name)
    declared = (r"\b(class|struct|union|enum|namespace|concept)\s+(class\s+|struct\s+)?" +
                r"(\w+\s*::\s*)*" + n + r"\b(?!\s*;)|\busing\s+" + n + r"\s*=|#\s*define\s+" + n +
                r"\b|\btypedef\b[^;]*\b" + n + r"\s*(;|\[|\))")
    return (re.compile(declared), re.compile(r"\s*" + n + r"\s*(=|$)"),
            re.compile(r"(?<![\w.])" + n + r"(?!\w)"))


def _defined_here(name, source, out_of=None):
    """NAME in a definition-like place of SOURCE; with OUT_OF, only written as OUT_OF::NAME."""
    if name not in source:
        return False
    declared, enumerator, word = _patterns(name)
    if out_of is None:
        if declared.search(source):
            return True
        for body in _ENUM_BODY.findall(source):
            if any(enumerator.match(element) for element in body.split(",")):
                return True
    scope = re.compile(r"\b" + re.escape(out_of) + r"\s*::\s*~?$") if out_of else None
    for line in _without_parameters(source).split("\n"):
        if name not in line:
            continue
        for m in word.finditer(line):
            before = line[:m.start()]
            if scope and not scope.search(before):
                continue
            if _declared_after(before, line[m.end():]):
                return True
    return False


def _scopes(scope, source):
    """(head, body) of every class, struct, union or namespace SCOPE defined in SOURCE."""
    found = []
    opening = r"\b(class|struct|union|namespace)\s+" + re.escape(scope) + r"\b([^;{}()]*)\{"
    for m in re.finditer(opening, source):
        depth = 1
        for brace in re.finditer(r"[{}]", source[m.end():]):
            depth += 1 if brace.group(0) == "{" else -1
            if depth == 0:
                found.append((m.group(2), source[m.end():m.end() + brace.start()]))
                break
    return found


def _bases(head):
    """The base classes that a class head (the text between its name and its brace) names."""
    if ":" not in head:
        return []
    text = head.split(":", 1)[1]
    while re.search(r"<[^<>]*>", text):
        text = re.sub(r"<[^<>]*>", "", text)
    return [re.findall(r"\w+", part)[-1] for part in text.split(",") if re.search(r"\w", part)]


class Tree:
    """The files below ROOT, read once each."""

    def __init__(self, root):
        self.root = root
        self.files = {}
        self.errors = {}
        self.scopes = {}

    def read(self, path):
        """(source, includes) of PATH, or None when it cannot be read."""
        if path not in self.files:
            try:
                with open(os.path.join(self.root, path), encoding="utf-8") as f:
                    self.files[path] = strip_comments(f.read())
            except OSError as error:
                self.files[path] = None
                self.errors[path] = error.strerror
        return self.files[path]

    def defines(self, path, name, seen=()):
        """Whether the file PATH defines NAME (a plain name or Scope::name)."""
        text = self.read(path)
        if text is None:
            return False
        source, includes = text
        *scopes, last = name.split("::")
        if not scopes:
            return _defined_here(last, source)
        scope = scopes[-1]
        bases = []
        if (path, scope) not in self.scopes:
            self.scopes[(path, scope)] = _scopes(scope, source)
        for head, body in self.scopes[(path, scope)]:
            if _defined_here(last, body):
                return True
            if last == scope and re.search(r"(?m)^\s*(explicit\s+|constexpr\s+)*" + scope + r"\s*\(",
                                           body):
                return True  # constructor
            bases += _bases(head)
        if _defined_here(last, source, scope):
            return True
        for base in bases:
            if base in seen or base == scope:
                continue
            for where in [path] + includes.split("\n"):
                if where and self.defines(where, base + "::" + last, seen + (scope,)):
                    return True
        return False


def read_rows(page):
    """(page line, file, names, pending mark) of each table row of the page."""
    with open(page, encoding="utf-8") as f:
        lines = f.read().split("\n")
    rows = []
    for number, line in enumerate(lines, 1):
        if not line.startswith("|"):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 3 or cells[0] == "file" or set(cells[0]) <= set("-: "):
            continue
        names = re.findall(r"`([^`]+)`", re.sub(r"\([^)]*\)", "", cells[1]))
        rows.append((number, cells[0], names, cells[2]))
    return rows


def repeated(rows):
    """A line for each name that an earlier row lists already: the page names each once."""
    first, lines = {}, []
    for number, _, names, _ in rows:
        for name in names:
            if name in first:
                lines.append(f"{PAGE}:{number}: {name} is listed already on line {first[name]}")
            else:
                first[name] = number
    return lines


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    if not os.path.isfile(os.path.join(root, PAGE)):
        print(f"{PAGE}: no such file below {root}")
        return 2
    rows = read_rows(os.path.join(root, PAGE))
    if not rows:
        print(f"{PAGE}: no table of names")
        return 2
    tree, failures, checked = Tree(root), 0, 0
    for line in repeated(rows):
        print(line)
        failures += 1
    for number, path, names, pending in rows:
        if tree.read(path) is None:
            print(f"{PAGE}:{number}: {path} cannot be read: {tree.errors[path]}")
            failures += 1
            continue
        missing = [name for name in names if not tree.defines(path, name)]
        checked += len(names)
        if pending and missing:
            print(f"{PAGE}:{number}: pending ({pending}), not yet in {path}: " + ", ".join(missing))
        elif pending:
            print(f"{PAGE}:{number}: pending ({pending}): every name is in {path}; clear the mark")
        else:
            for name in missing:
                print(f"{PAGE}:{number}: {name} is not defined in {path}")
            failures += len(missing)
    print(f"{checked} names in {len(rows)} rows checked, {failures} not defined or repeated")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
