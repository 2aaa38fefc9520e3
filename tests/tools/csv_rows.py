#!/usr/bin/python3
"""Reads a CSV file with Python's csv module and prints its rows as JSON.

Usage: csv_rows.py FILE.csv

Prints {"bom": true|false, "crlf_rows": true|false, "rows": [[cell, ...], ...]}:
whether the file starts with a UTF-8 byte-order mark, whether every row ends
in CR LF, and the rows as the csv module reads them (the file decoded as
UTF-8 with the mark removed).
"""
import csv
import io
import json
import sys


def main():
    if len(sys.argv) != 2:
        print("usage: csv_rows.py FILE.csv", file=sys.stderr)
        return 1
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    bom = data.startswith(b"\xef\xbb\xbf")
    text = data.decode("utf-8-sig")
    rows = list(csv.reader(io.StringIO(text, newline="")))
    # Every line break outside quotes is a row end; they must all be CR LF.
    bare_lf = text.replace("\r\n", "").count("\n")
    quoted_lf = sum(cell.count("\n") for row in rows for cell in row)
    print(json.dumps({"bom": bom, "crlf_rows": bare_lf == quoted_lf and text.endswith("\r\n"), "rows": rows},
                     ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
