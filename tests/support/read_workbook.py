#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Reads a workbook with openpyxl, a reader that is not the code that wrote it, and prints its first
# sheet as JSON: name, frozen cell and pane, filter range and the hidden name that holds it, column
# widths, and each row's cells as [kind, value, number format, bold]. Texts come with the format's
# _xHHHH_ escapes read. A file that is not well-formed fails here, as it fails in a spreadsheet.
import datetime
import json
import re
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

import openpyxl

path = sys.argv[1]
book = openpyxl.load_workbook(path)
sheet = book.active


def text(value):
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), value)


def cell(c):
    bold = bool(c.font.b)
    if c.value is None:
        return ["empty", "", "", bold]
    if isinstance(c.value, datetime.datetime):
        return ["date", c.value.strftime("%d.%m.%y"), c.number_format, bold]
    if isinstance(c.value, (int, float)):
        return ["number", repr(float(c.value)), c.number_format, bold]
    return ["text", text(c.value), c.number_format, bold]


# openpyxl keeps the filter's hidden name to itself: it is read from the workbook's own XML.
main = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
with zipfile.ZipFile(path) as archive:
    names = ElementTree.fromstring(archive.read("xl/workbook.xml")).iter(main + "definedName")
    filter_names = [name.text for name in names if name.get("name") == "_xlnm._FilterDatabase"]

pane = sheet.sheet_view.pane
json.dump({"sheet": sheet.title, "freeze": sheet.freeze_panes,
           "pane": None if pane is None else [pane.ySplit, pane.topLeftCell, pane.activePane, pane.state],
           "filter": sheet.auto_filter.ref, "filterName": filter_names,
           "widths": {letter: dimension.width for letter, dimension in sheet.column_dimensions.items()},
           "rows": [[cell(c) for c in row] for row in sheet.iter_rows()]},
          sys.stdout)
