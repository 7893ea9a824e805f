#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Reads a workbook with openpyxl, a reader that is not the library that wrote it, and prints its
# first sheet as JSON: name, frozen cell, filter range, whether the first row is bold, and each
# row's cells as [kind, value, number format]. Texts come with the format's _xHHHH_ escapes read.
import datetime
import json
import re
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active


def text(value):
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), value)


def cell(c):
    if c.value is None:
        return ["empty", "", ""]
    if isinstance(c.value, datetime.datetime):
        return ["date", c.value.strftime("%d.%m.%y"), c.number_format]
    if isinstance(c.value, (int, float)):
        return ["number", repr(float(c.value)), c.number_format]
    return ["text", text(c.value), c.number_format]


json.dump({"sheet": sheet.title, "freeze": sheet.freeze_panes, "filter": sheet.auto_filter.ref,
           "bold": bool(sheet["A1"].font.b), "rows": [[cell(c) for c in row] for row in sheet.iter_rows()]},
          sys.stdout)
