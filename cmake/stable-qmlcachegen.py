#!/usr/bin/python3
"""Runs Qt's qmlcachegen and puts its register declarations in one order.

qmlcachegen declares the registers of each compiled function in an order
taken from heap addresses, which differ from run to run, so the same QML
compiles to other C++ in another clone and misses ccache. The declarations
stand in a block of their own, without initialisers; sorting each block
changes nothing the compiler makes of it.

  stable-qmlcachegen.py REAL_QMLCACHEGEN [qmlcachegen arguments...]
"""

import os
import re
import subprocess
import sys

# "QString r2_2;", "QObject *r2_1;", "QList<QObject *> r7_1;"
DECLARATION = re.compile(r"^[A-Za-z_][A-Za-z0-9_:<>,*& ]* \*?r\d+_\d+;$")


def sorted_declarations(text):
    lines = text.split("\n")
    out, block = [], []
    for line in lines:
        if DECLARATION.match(line):
            block.append(line)
            continue
        out.extend(sorted(block))
        block = []
        out.append(line)
    out.extend(sorted(block))
    return "\n".join(out)


def output_path(arguments):
    for index, argument in enumerate(arguments):
        if argument in ("-o", "--output") and index + 1 < len(arguments):
            return arguments[index + 1]
        if argument.startswith("--output="):
            return argument[len("--output="):]
    return None


def main():
    if len(sys.argv) < 2:
        sys.exit("stable-qmlcachegen.py: the real qmlcachegen is missing")
    tool, arguments = sys.argv[1], sys.argv[2:]
    status = subprocess.call([tool] + arguments)
    output = output_path(arguments)
    if status == 0 and output and output.endswith(".cpp") and os.path.isfile(output):
        with open(output, encoding="utf-8") as file:
            text = file.read()
        stable = sorted_declarations(text)
        if stable != text:
            with open(output, "w", encoding="utf-8") as file:
                file.write(stable)
    sys.exit(status)


if __name__ == "__main__":
    main()
