#!/usr/bin/python3
"""Runs Qt's rcc with its files' modification times fixed by their contents.

rcc writes each file's modification time into the code it makes, and a
fresh clone gives every file a new one: the same resources then compile
to other objects and miss ccache. Here every file of a resource collection
gets one time made from the contents of them all, so equal files give equal
code in any clone, and a changed file still gives a new time (the QML disk
cache compares it).

  stable-rcc.py REAL_RCC [rcc arguments...]
"""

import hashlib
import os
import sys
import xml.etree.ElementTree as ElementTree

# 2001-09-09 onwards, so the time is never taken for "none".
EPOCH_BASE = 1_000_000_000
EPOCH_SPAN = 1_000_000_000


def collection_files(qrc_path):
    base = os.path.dirname(os.path.abspath(qrc_path))
    try:
        root = ElementTree.parse(qrc_path).getroot()
    except (OSError, ElementTree.ParseError):
        return []
    files = []
    for element in root.iter("file"):
        path = os.path.join(base, (element.text or "").strip())
        if os.path.isdir(path):
            for folder, _dirs, names in os.walk(path):
                files.extend(os.path.join(folder, name) for name in names)
        else:
            files.append(path)
    return files


def content_time(qrc_paths):
    digest = hashlib.sha256()
    for qrc in qrc_paths:
        for path in sorted(collection_files(qrc)):
            digest.update(os.path.basename(path).encode() + b"\0")
            try:
                with open(path, "rb") as file:
                    digest.update(file.read())
            except OSError:
                digest.update(b"\1missing")
    return EPOCH_BASE + int.from_bytes(digest.digest()[:8], "big") % EPOCH_SPAN


def main():
    if len(sys.argv) < 2:
        sys.exit("stable-rcc.py: the real rcc is missing")
    rcc, arguments = sys.argv[1], sys.argv[2:]
    qrc_paths = [argument for argument in arguments if argument.endswith(".qrc") and os.path.isfile(argument)]
    environment = dict(os.environ)
    if qrc_paths:
        environment["QT_RCC_SOURCE_DATE_OVERRIDE"] = str(content_time(qrc_paths))
        # rcc lets this one win over the override.
        environment.pop("SOURCE_DATE_EPOCH", None)
    os.execve(rcc, [rcc] + arguments, environment)


if __name__ == "__main__":
    main()
