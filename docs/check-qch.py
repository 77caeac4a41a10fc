#!/usr/bin/python3
"""docs/check-qch.py QCH_FILE [NAME...]

Opens a Qt help file (an SQLite database, as Qt Assistant and Qt Creator
read it) and checks that its index names each NAME (by default the
component's panel, meter, sampler and processor set classes) with a page
that the file holds, and that it is registered under the component's
namespace. Exits 1 with what is missing."""
import sqlite3
import sys

NAMESPACE = "org.zucpuinfo.1.0"
DEFAULT_NAMES = ["ZuCpuInfoWnd", "ZuCpuInfoWidget", "CZuCpuInfoEx", "ZuProcessorSet"]


def main(argv):
    if len(argv) < 2 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(argv) >= 2 else 2
    path, names = argv[1], argv[2:] or DEFAULT_NAMES
    try:
        db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
        namespaces = [r[0] for r in db.execute("SELECT Name FROM NamespaceTable")]
    except sqlite3.Error as e:
        print("check-qch.py: %s is not a Qt help file (%s); make it with ./run docs" % (path, e), file=sys.stderr)
        return 1
    problems = []
    if NAMESPACE not in namespaces:
        problems.append("namespace %s not registered (found: %s)" % (NAMESPACE, ", ".join(namespaces) or "none"))
    for name in names:
        # The index entry, the page it points to, and that page's contents.
        row = db.execute(
            "SELECT f.Name, length(d.Data) FROM IndexTable i"
            " JOIN FileNameTable f ON f.FileId = i.FileId"
            " JOIN FileDataTable d ON d.Id = f.FileId"
            " WHERE i.Name = ?", (name,)).fetchone()
        if row is None:
            problems.append("%s: not in the index" % name)
        elif not row[1]:
            problems.append("%s: its page %s is empty" % (name, row[0]))
        else:
            print("%s: %s" % (name, row[0]))
    for p in problems:
        print("check-qch.py: %s" % p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
