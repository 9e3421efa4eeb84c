#!/usr/bin/env python3
"""Lists every declaration of a function that returns OStatus without [[nodiscard]].

A status a caller drops is a failure nobody hears of, and the attribute is the compiler's way of
saying so; it does not carry over from a base's declaration to an override, nor from one function
to another, so each declaration must carry it.

The C++ files (.h and .cpp) of runtime/, services/, objects/ and host/ under ROOT are read with
their comments and preprocessor lines removed and their strings emptied. A declaration is `OStatus NAME(` at the scope of
a namespace or a class (not inside a function body), with only specifiers (static, virtual,
inline, constexpr, friend, extern), attributes and a template head before it. It passes when those
carry [[nodiscard]], or when it needs no attribute of its own:
  - NAME is qualified (Scope::NAME): the definition of a member declared in its class;
  - a .cpp file defines a NAME that a header it includes declares (the header's declaration is
    the one checked);
  - NAME is one of LOG_CALLS, whose status may be dropped like printf's (counted apart).

Each declaration without it is listed as FILE:LINE: NAME, then the counts.

    python3 scripts/check_nodiscard.py [ROOT]

Exit status: 0 every declaration carries it; 1 one does not; 2 ROOT holds none of the folders.
"""
import os
import re
import sys

FOLDERS = ("runtime", "services", "objects", "host")
# A log line that cannot be delivered is printed on the console instead, and no caller does
# anything else for it: the log calls' statuses are dropped at every call, as printf's are.
LOG_CALLS = {"osyslog", "osysprint"}
SPECIFIERS = {"static", "virtual", "inline", "constexpr", "friend", "extern"}

_COMMENT_OR_STRING = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                                re.S)
_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
_DECLARATION = re.compile(r"\bOStatus\s+(~?\w+(?:\s*::\s*~?\w+)*)\s*\(")
_SCOPE_HEAD = re.compile(r"^(template\s*<.*>\s*)?(class|struct|union|namespace|extern|enum)\b",
                         re.S)
_ACCESS = re.compile(r"^\s*(public|private|protected)\s*:(?!:)")
_ATTRIBUTE = re.compile(r"\[\[(.*?)\]\]|__attribute__\s*\(\(.*?\)\)", re.S)


def strip(source):
    """SOURCE without comments and preprocessor lines, strings emptied; lines stay in place."""

    def keep(match):
        text = match.group(0)
        if text.startswith("/"):
            return "\n" * text.count("\n")
        return text[0] + text[0]

    source = _COMMENT_OR_STRING.sub(keep, source)
    return re.sub(r"^[ \t]*#[^\n]*", "", source, flags=re.M)


def _without_template_head(prefix):
    """PREFIX without a leading `template <...>` (nested angle brackets included)."""
    match = re.match(r"\s*template\s*<", prefix)
    if not match:
        return prefix
    depth, at = 1, match.end()
    while at < len(prefix) and depth:
        depth += {"<": 1, ">": -1}.get(prefix[at], 0)
        at += 1
    return prefix[at:]


def _specifiers(prefix):
    """The attributes before a declaration, or None when PREFIX is not a declaration's head."""
    prefix = _ACCESS.sub("", prefix)
    prefix = _without_template_head(prefix)
    attributes = [match.group(1) or "" for match in _ATTRIBUTE.finditer(prefix)]
    words = _ATTRIBUTE.sub(" ", prefix).split()
    if any(word not in SPECIFIERS for word in words):
        return None
    return attributes


def _body_depths(text):
    """For each offset of TEXT, whether it lies inside a function body (or any braces that are
    not a class, namespace, extern block or enum)."""
    inside = bytearray(len(text))
    stack, statement = [], 0
    for at, char in enumerate(text):
        if stack and stack[-1]:
            inside[at] = 1
        if char == "{":
            head = _ACCESS.sub("", text[statement:at]).strip()
            stack.append(bool(stack and stack[-1]) or not _SCOPE_HEAD.match(head))
            statement = at + 1
        elif char == "}":
            if stack:
                stack.pop()
            statement = at + 1
        elif char == ";":
            statement = at + 1
    return inside


def declarations(text):
    """(line, name, has-attribute) for each declaration of a function returning OStatus."""
    inside = _body_depths(text)
    found = []
    for match in _DECLARATION.finditer(text):
        if inside[match.start()]:
            continue
        start = max(text.rfind(mark, 0, match.start()) for mark in ";{}") + 1
        attributes = _specifiers(text[start:match.start()])
        if attributes is None:
            continue
        name = re.sub(r"\s+", "", match.group(1))
        has = any(re.search(r"\bnodiscard\b", attribute) for attribute in attributes)
        found.append((text.count("\n", 0, match.start()) + 1, name, has))
    return found


class Tree:
    def __init__(self, root):
        self.root = root
        self.cache = {}

    def read(self, path):
        if path not in self.cache:
            try:
                with open(os.path.join(self.root, path), encoding="utf-8") as file:
                    source = file.read()
            except OSError:
                source = ""
            self.cache[path] = (_INCLUDE.findall(source), strip(source))
        return self.cache[path]

    def declared_in_includes(self, path):
        """The names that the headers PATH includes declare as returning OStatus."""
        names = set()
        for header in self.read(path)[0]:
            names |= {name for _, name, _ in declarations(self.read(header)[1])}
        return names

    def own(self, path):
        """(line, name, has-attribute) of each declaration of PATH that stands on its own: not
        a member's definition out of its class, nor a .cpp's definition of what a header it
        includes declares."""
        found = declarations(self.read(path)[1])
        elsewhere = self.declared_in_includes(path) if path.endswith(".cpp") else set()
        return [(line, name, has) for line, name, has in found
                if "::" not in name and name not in elsewhere]


def sources(root):
    for folder in FOLDERS:
        for directory, subdirectories, files in os.walk(os.path.join(root, folder)):
            subdirectories.sort()
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(directory, name), root)


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    if not any(os.path.isdir(os.path.join(root, folder)) for folder in FOLDERS):
        print(f"{root}: none of {', '.join(FOLDERS)} is there")
        return 2
    tree = Tree(root)
    marked = without = dropped = 0
    for path in sources(root):
        for line, name, has in tree.own(path):
            if has:
                marked += 1
            elif name in LOG_CALLS:
                dropped += 1
            else:
                print(f"{path}:{line}: {name}")
                without += 1
    print(f"{marked + without} declarations returning OStatus: {marked} with [[nodiscard]], "
          f"{without} without; {dropped} of the log calls left out")
    return 1 if without else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
