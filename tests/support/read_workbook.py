#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Reads workbooks with openpyxl, a reader that is not the code that wrote them, and prints them as
# a JSON list, null for a file it refuses; each workbook: each sheet's name, frozen cell and pane, filter range, column widths, and each row's cells
# as [kind, value, number format, bold, fill]; the hidden names that hold the filters; and each
# chart: its sheet, kind, titles, legend, where it is anchored and its series' references. The
# first sheet's keys stand at the top as well. Texts come with the format's _xHHHH_ escapes read.
import datetime
import json
import re
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

import openpyxl



def text(value):
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), value)


def cell(c):
    bold = bool(c.font.b)
    fill = c.fill.fgColor.rgb if c.fill.fill_type == "solid" else ""
    if c.value is None:
        return ["empty", "", "", bold, fill]
    if isinstance(c.value, datetime.datetime):
        return ["date", c.value.strftime("%d.%m.%y"), c.number_format, bold, fill]
    if isinstance(c.value, (int, float)):
        return ["number", repr(float(c.value)), c.number_format, bold, fill]
    return ["text", text(c.value), c.number_format, bold, fill]


def sheet_of(sheet):
    pane = sheet.sheet_view.pane
    return {"sheet": sheet.title, "freeze": sheet.freeze_panes,
            "pane": None if pane is None else [pane.ySplit, pane.topLeftCell, pane.activePane, pane.state],
            "filter": sheet.auto_filter.ref,
            "widths": {letter: dimension.width for letter, dimension in sheet.column_dimensions.items()},
            "rows": [[cell(c) for c in row] for row in sheet.iter_rows()]}


def title_of(title):
    if title is None or title.tx is None or title.tx.rich is None:
        return None
    return "".join(run.t for paragraph in title.tx.rich.p for run in (paragraph.r or []))


def reference(data):
    if data is None:
        return None
    for ref in ("numRef", "strRef"):
        if getattr(data, ref, None) is not None:
            return getattr(data, ref).f
    return None


def chart_of(sheet, chart):
    return {"sheet": sheet.title, "kind": chart.tagname, "direction": chart.type, "grouping": chart.grouping,
            "title": title_of(chart.title), "x": title_of(chart.x_axis.title), "y": title_of(chart.y_axis.title),
            "legend": None if chart.legend is None else chart.legend.position,
            "from": [chart.anchor._from.col, chart.anchor._from.row],
            "series": [[reference(s.tx), reference(s.cat), reference(s.val)] for s in chart.series]}


def workbook_of(path):
    book = openpyxl.load_workbook(path)
    # openpyxl keeps the filters' hidden names to itself: they are read from the workbook's own XML.
    main = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
    with zipfile.ZipFile(path) as archive:
        names = ElementTree.fromstring(archive.read("xl/workbook.xml")).iter(main + "definedName")
        filter_names = [name.text for name in names if name.get("name") == "_xlnm._FilterDatabase"]
    sheets = [sheet_of(sheet) for sheet in book.worksheets]
    result = dict(sheets[0])
    result.update({"filterName": filter_names, "sheets": sheets,
                   "charts": [chart_of(sheet, chart) for sheet in book.worksheets for chart in sheet._charts]})
    return result


def read(path):
    try:
        return workbook_of(path)
    except Exception:  # a file that is not well-formed fails here, as it fails in a spreadsheet
        return None


# One start of Python for many tables: its start and openpyxl's take longer than a table's reading.
json.dump([read(path) for path in sys.argv[1:]], sys.stdout)
