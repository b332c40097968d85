#pragma once
// Workbook fixtures for the .xlsx layer's tests, written at test time by independent writers:
// Debian's python3-openpyxl, and Python's zipfile for small hand-written packages that show one
// structure (shared formulas, a calculation chain, hostile content).
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace xlsx_fixtures {

// Python helpers prepended to fixture scripts: `minimal(path, sheet_xml, ...)` writes a small
// package by hand.
inline const char* const PRELUDE = R"PY(
import sys, json, zipfile, datetime
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
def minimal(path, sheet_body, prefix="", calc_chain=False, strings=None, doctype="", styles=None):
    p = prefix + ":" if prefix else ""
    x = (' xmlns:%s="%s"' % (prefix, MAIN)) if prefix else (' xmlns="%s"' % MAIN)
    ct = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
          '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
          '<Default Extension="xml" ContentType="application/xml"/>'
          '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
          '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>')
    rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>')
    if calc_chain:
        ct += '<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>'
        rels += '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/>'
    if strings is not None:
        ct += '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
        rels += '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
    if styles is not None:
        ct += '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
        rels += '<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
    ct += '</Types>'
    rels += '</Relationships>'
    wb = ('<?xml version="1.0" encoding="UTF-8"?>%s<%sworkbook%s xmlns:r="%s"><%ssheets><%ssheet name="Data" sheetId="1" r:id="rId1"/></%ssheets>'
          '<%scalcPr calcId="191029"/></%sworkbook>' % (doctype, p, x, REL, p, p, p, p, p))
    sheet = '<?xml version="1.0" encoding="UTF-8"?><%sworksheet%s xmlns:r="%s">%s</%sworksheet>' % (p, x, REL, sheet_body, p)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", ct)
        z.writestr("_rels/.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", wb)
        z.writestr("xl/_rels/workbook.xml.rels", rels)
        z.writestr("xl/worksheets/sheet1.xml", sheet)
        if calc_chain:
            z.writestr("xl/calcChain.xml", '<?xml version="1.0" encoding="UTF-8"?><calcChain xmlns="%s"><c r="B1" i="1"/></calcChain>' % MAIN)
        if strings is not None:
            z.writestr("xl/sharedStrings.xml", '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s">%s</sst>' % (MAIN, "".join(strings)))
        if styles is not None:
            z.writestr("xl/styles.xml", '<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="%s">%s</styleSheet>' % (MAIN, styles))
)PY";

// Runs a Python script (after the prelude) and returns its standard output parsed as JSON.
inline nlohmann::json python_json(const std::string& script, const std::vector<std::string>& args = {}) {
  const auto r = test_support::run_python(std::string(PRELUDE) + script, args);
  if (r.status != 0) throw std::runtime_error("python failed: " + r.err);
  return r.out.empty() ? nlohmann::json() : nlohmann::json::parse(r.out);
}

inline void python(const std::string& script, const std::vector<std::string>& args = {}) {
  const auto r = test_support::run_python(std::string(PRELUDE) + script, args);
  if (r.status != 0) throw std::runtime_error("python failed: " + r.err);
}

// The rich fixture: styles, merged cells, validations, a table, a hyperlink, an image, a
// conditional format, a hidden sheet, dates, times, durations, formulas and a cell of "   ".
// Arguments: output path, scratch PNG path.
inline const char* const RICH_WORKBOOK = R"PY(
import openpyxl
from openpyxl.styles import Font, PatternFill, Alignment
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.worksheet.table import Table
from openpyxl.drawing.image import Image
from openpyxl.formatting.rule import CellIsRule
from PIL import Image as PILImage
out, png = sys.argv[1], sys.argv[2]
PILImage.new("RGB", (8, 8), (200, 30, 30)).save(png)
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws.append(["id", "name", "when", "start", "length", "amount", "flag", "note", "double"])
rows = [
    ["T1", "Ana", datetime.datetime(2025, 3, 1, 8, 0), datetime.time(7, 45), datetime.timedelta(hours=26, minutes=30), 12.5, True, "   "],
    ["T2", "Ben", datetime.datetime(2024, 2, 29), datetime.time(13, 5, 30), datetime.timedelta(minutes=45), -3, False, "0042"],
    ["T3", "Cleo", datetime.datetime(1900, 1, 1), datetime.time(0, 0), datetime.timedelta(0), 0.1, None, "two\nlines"],
    ["T4", "Dan", datetime.datetime(2030, 12, 31, 23, 59, 59), datetime.time(23, 59), datetime.timedelta(days=3), 1e16, True, "Ñandú ß"],
    ["T5", "Eve", datetime.datetime(2025, 3, 1, 7, 45), datetime.time(12, 0), datetime.timedelta(seconds=90), 123456789012, False, ""],
    ["T6", "Fay", None, None, None, 7, None, "last"],
]
for i, r in enumerate(rows, start=2):
    ws.append(r + ["=F%d*2" % i])
for c in ws[1]:
    c.font = Font(bold=True)
    c.fill = PatternFill("solid", fgColor="DDE3EA")
ws["B3"].font = Font(italic=True, color="808080")
ws["H4"].alignment = Alignment(wrap_text=True, vertical="top")
ws["F6"].number_format = "0.00"
ws["A12"] = "styled"
ws["A12"].fill = PatternFill("solid", fgColor="FFFF00")
ws.column_dimensions["B"].width = 20
ws.row_dimensions[5].height = 30
ws.row_dimensions[6].height = 40
ws.merge_cells("J2:K3")
ws.merge_cells("J5:K6")
ws["J2"] = "merged"
dv = DataValidation(type="list", formula1='"yes,no"', allow_blank=True)
ws.add_data_validation(dv)
dv.add("G2:G20")
dv2 = DataValidation(type="list", formula1='"a,b"', allow_blank=True)
ws.add_data_validation(dv2)
dv2.add("H5")
ws.conditional_formatting.add("F2:F20", CellIsRule(operator="greaterThan", formula=["10"], fill=PatternFill("solid", fgColor="FF0000")))
ws["B2"].hyperlink = "https://example.org/ana"
ws["B6"].hyperlink = "https://example.org/dan"
ws.freeze_panes = "A2"
ws.add_image(Image(png), "M2")
other = wb.create_sheet("Other")
other["A1"] = "kept"
other["B2"] = 3.25
other["C3"] = "=B2*2"
tbl = other.cell(5, 1, "code"); other.cell(5, 2, "value")
other.append(["x", 1]); other.append(["y", 2])
other.add_table(Table(displayName="Codes", ref="A5:B7"))
secret = wb.create_sheet("Secret")
secret["A1"] = "hidden value"
secret.sheet_state = "hidden"
wb.save(out)
)PY";

// A staff list as a user dresses it, for deleting rows: "Teachers" (names in B2:B9, periods in
// C, D = C*2 on every row, E1 = their sum, comments on Bram (B3), Dov (B5) and Finn (B7), an
// auto-filter over A1:D9 and the tables Above J1:K3, Across M2:N8, Headed P5:Q7 and Below S7:T9),
// "My notes" with formulas pointing at Teachers, names for B3, B5, B7 and B2:B9, and "Rooms" with
// an auto-filter over A3:B6. Argument: output path.
inline const char* const ROW_DELETION_WORKBOOK = R"PY(
import openpyxl
from openpyxl.comments import Comment
from openpyxl.worksheet.table import Table
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
t = wb.active
t.title = "Teachers"
t.append(["id", "name", "periods"])
for i, name in enumerate(["Ana", "Bram", "Celia", "Dov", "Eva", "Finn", "Gus", "Hana"], start=2):
    t.append(["T%d" % i, name, i * 2, "=C%d*2" % i])
t["E1"] = "=SUM(C2:C9)"
for r in (3, 5, 7):
    t.cell(r, 2).comment = Comment(t.cell(r, 2).value, "lead")
t.auto_filter.ref = "A1:D9"
def table(name, ref, col, first, last):
    for r in range(first, last + 1):
        t.cell(r, col, "code" if r == first else "x%d" % r)
        t.cell(r, col + 1, "value" if r == first else r)
    t.add_table(Table(displayName=name, ref=ref))
table("Above", "J1:K3", 10, 1, 3)
table("Across", "M2:N8", 13, 2, 8)
table("Headed", "P5:Q7", 16, 5, 7)
table("Below", "S7:T9", 19, 7, 9)
n = wb.create_sheet("My notes")
n["A1"] = "=Teachers!B3"
n["A2"] = "='Teachers'!B5"
n["A3"] = "=teachers!$B$7"
n["A4"] = "=SUM(Teachers!C2:C9)"
n["A5"] = '="Teachers!B7"'
n["A6"] = "=B7"
n["B7"] = "mine"
for name, ref in (("pn_above", "Teachers!$B$3"), ("pn_on", "Teachers!$B$5"), ("pn_below", "Teachers!$B$7"),
                  ("pn_all", "Teachers!$B$2:$B$9")):
    wb.defined_names.append(DefinedName(name, attr_text=ref))
rooms = wb.create_sheet("Rooms")
for r in range(1, 9):
    rooms.append(["R%d" % r, r])
rooms.auto_filter.ref = "A3:B6"
wb.save(sys.argv[1])
)PY";

// What a workbook made from ROW_DELETION_WORKBOOK holds, as openpyxl reads it (values as stored,
// or computed by LibreOffice for one it wrote), and the rows of the notes' shapes. Argument: the
// workbook.
inline const char* const ROW_DELETION_CHECK = R"PY(
import openpyxl, re
path = sys.argv[1]
wb = openpyxl.load_workbook(path)
values = openpyxl.load_workbook(path, data_only=True)
t, tv = wb["Teachers"], values["Teachers"]
out = {
    "names": [t.cell(r, 2).value for r in range(2, 10)],
    "comments": {c.coordinate: [c.comment.text.strip(), c.value] for row in t.iter_rows() for c in row if c.comment},
    "d": [t.cell(r, 4).value for r in range(2, 10)],
    "d_values": [tv.cell(r, 4).value for r in range(2, 10)],
    "e1": [t["E1"].value, tv["E1"].value],
    "notes": [wb["My notes"].cell(r, 1).value for r in range(1, 7)],
    "note_values": [values["My notes"].cell(r, 1).value for r in range(1, 7)],
    "defined": {d.name: d.attr_text for d in wb.defined_names.definedName},
    "tables": {tb.name: tb.ref for tb in t.tables.values()},
    "filters": [t.auto_filter.ref, wb["Rooms"].auto_filter.ref],
}
z = zipfile.ZipFile(path)
out["shape_rows"] = sorted(int(r) for n in z.namelist() if n.endswith(".vml")
                           for r in re.findall(r"<(?:\w+:)?Row>\s*(\d+)\s*</(?:\w+:)?Row>", z.read(n).decode()))
print(json.dumps(out))
)PY";

// A staff list whose user rules read its rows: on "Teachers" (names in B, contracts in H = the row
// number, B10 "Ivy Quenby") conditional formats on C12:C25 ($H12>=18), on D3:D8 ($H3>$H$2), on E2
// ($H$3>0), on I3:I8 ($H2>0) and J3:J8 ($H4>$H$2), a custom validation on K3:K8 (K3<>$B2) and a
// colour scale on F2:F25 starting at the formula $H$20; on "My notes" a custom
// validation on E2:E30 (E2<=Teachers!$H$10), a list validation of Teachers!$B$2:$B$25, a
// conditional format on A1:A5 (Teachers!$B$10="Ivy Quenby") and a bar chart of Teachers!H2:H25
// over the names; on "Rooms" a conditional format of its own ($B1>2). Argument: output path.
inline const char* const RULES_WORKBOOK = R"PY(
import openpyxl
from openpyxl.formatting.rule import FormulaRule, ColorScaleRule
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.chart import BarChart, Reference
wb = openpyxl.Workbook()
t = wb.active
t.title = "Teachers"
t.append(["id", "name", "c", "d", "e", "f", "g", "contract"])
for r in range(2, 26):
    t.append(["T%d" % r, "Name %d" % r, 1, 2, 3, 4, 5, r])
t["B10"] = "Ivy Quenby"
t.conditional_formatting.add("C12:C25", FormulaRule(formula=["$H12>=18"]))
t.conditional_formatting.add("D3:D8", FormulaRule(formula=["$H3>$H$2"]))   # its first row goes
t.conditional_formatting.add("E2", FormulaRule(formula=["$H$3>0"]))        # reads the row that goes
t.conditional_formatting.add("I3:I8", FormulaRule(formula=["$H2>0"]))     # first row goes, reads the row above
t.conditional_formatting.add("J3:J8", FormulaRule(formula=["$H4>$H$2"]))  # and the row below
other = DataValidation(type="custom", formula1="K3<>$B2")
t.add_data_validation(other)
other.add("K3:K8")
t.conditional_formatting.add("F2:F25", ColorScaleRule(start_type="formula", start_value="$H$20",
                                                      end_type="max", start_color="FFFFFF", end_color="FF0000"))
n = wb.create_sheet("My notes")
n["A1"] = "plain text"
custom = DataValidation(type="custom", formula1="E2<=Teachers!$H$10")
n.add_data_validation(custom)
custom.add("E2:E30")
names = DataValidation(type="list", formula1="Teachers!$B$2:$B$25")
n.add_data_validation(names)
names.add("F2:F30")
n.conditional_formatting.add("A1:A5", FormulaRule(formula=['Teachers!$B$10="Ivy Quenby"']))
chart = BarChart()
chart.add_data(Reference(t, min_col=8, min_row=2, max_row=25))
chart.set_categories(Reference(t, min_col=2, min_row=2, max_row=25))
n.add_chart(chart, "H2")
rooms = wb.create_sheet("Rooms")
rooms.append(["R1", 3])
rooms.conditional_formatting.add("A1:A5", FormulaRule(formula=["$B1>2"]))
wb.save(sys.argv[1])
)PY";

// The rules of RULES_WORKBOOK as read back: {sheet: [[ranges, [formulas]], ...]} (a colour scale's
// formula after the rule's own), "chart": the chart's sources in order, "rooms": the text of the
// third sheet's part. Argument: the workbook.
inline const char* const RULES_CHECK = R"PY(
import openpyxl, re
path = sys.argv[1]
wb = openpyxl.load_workbook(path)
out = {}
for ws in wb:
    rules = []
    for cf in ws.conditional_formatting:
        for rule in cf.rules:
            formulas = list(rule.formula or [])
            if rule.colorScale is not None:
                formulas += [v.val for v in rule.colorScale.cfvo if v.type == "formula"]
            rules.append([str(cf.sqref), formulas])
    for dv in ws.data_validations.dataValidation:
        rules.append([str(dv.sqref), [dv.formula1]])
    out[ws.title] = sorted(rules)
z = zipfile.ZipFile(path)
out["chart"] = [f for name in sorted(z.namelist()) if name.startswith("xl/charts/chart")
                for f in re.findall(r"<(?:\w+:)?f>([^<]*)</(?:\w+:)?f>", z.read(name).decode())]
rooms = [n for n in z.namelist() if n.startswith("xl/worksheets/sheet3")]
out["rooms"] = z.read(rooms[0]).decode() if rooms else None
print(json.dumps(out))
)PY";

// A staff list laid out for print, between two other lists: the sheets "Subjects", "Teachers"
// and "Classes" (column H holds the row number times 100, 1 and 1000), then "Summary". On
// "Teachers", manual page breaks above rows 3, 5 and 11 (ids 2, 4 and 10) and, one to a column,
// pictures anchored from row to row (from 0): in K 0 to 1, in L 0 to 5, in M 1 to 5 moving only,
// in N 4 to 8 placed absolutely, in O 4 to 8; a picture at P10 and a chart at Q12, each by its
// first cell. On "Summary", column A reads ranges of sheets (and one sheet) at rows 2, 3 and 5 of
// the lists. Arguments: output path, a picture's path (written).
inline const char* const LAID_OUT_WORKBOOK = R"PY(
import openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.drawing.image import Image
from openpyxl.drawing.spreadsheet_drawing import TwoCellAnchor, AnchorMarker
from openpyxl.worksheet.pagebreak import Break
from PIL import Image as PILImage
out, png = sys.argv[1], sys.argv[2]
PILImage.new("RGB", (40, 40), (30, 90, 200)).save(png)
wb = openpyxl.Workbook()
lists = {"Subjects": 100, "Teachers": 1, "Classes": 1000}
for i, (title, times) in enumerate(lists.items()):
    ws = wb.active if i == 0 else wb.create_sheet()
    ws.title = title
    for r in range(1, 30):
        ws.append(["%s %d" % (title, r), 0, 0, 0, 0, 0, 0, times * r])
t = wb["Teachers"]
for brk in (2, 4, 10):
    t.row_breaks.append(Break(id=brk))
for column, edit, first, last in [(10, "twoCell", 0, 1), (11, "twoCell", 0, 5), (12, "oneCell", 1, 5),
                                  (13, "absolute", 4, 8), (14, None, 4, 8)]:
    picture = Image(png)
    picture.anchor = TwoCellAnchor(editAs=edit, _from=AnchorMarker(col=column, row=first),
                                   to=AnchorMarker(col=column, colOff=5000, row=last, rowOff=2000))
    t.add_image(picture)
t.add_image(Image(png), "P10")
chart = BarChart()
chart.add_data(Reference(t, min_col=8, min_row=2, max_row=10))
t.add_chart(chart, "Q12")
m = wb.create_sheet("Summary")
for r, f in enumerate(["SUM(Teachers:Classes!H2)", "SUM(Teachers:Classes!H3)", "SUM(Teachers:Classes!H5)",
                       "SUM(Teachers:Classes!H2:H8)", "SUM(Subjects:Classes!H3)", "SUM(Subjects:Teachers!H3:H5)",
                       "SUM(Classes:Summary!H3)", "SUM(Teachers!H3:H5)"], start=1):
    m.cell(row=r, column=1, value="=" + f)
wb.save(out)
)PY";

// What LAID_OUT_WORKBOOK's "Teachers" lays out and "Summary" reads, as read back: "breaks", the
// ids of the row breaks; "anchors", for each anchor of the drawing by its first column (from 0)
// its first row and, for one that sizes with its cells or is placed absolutely, its last (from 0);
// "formulas", the formulas of "Summary" by cell, a range of one cell written as that cell.
// Argument: the workbook.
inline const char* const LAID_OUT_CHECK = R"PY(
import openpyxl, re, posixpath
path = sys.argv[1]
wb = openpyxl.load_workbook(path)
out = {"breaks": [b.id for b in wb["Teachers"].row_breaks.brk]}
out["formulas"] = {c.coordinate: re.sub(r"(\$?[A-Z]+\$?\d+):\1(?!\d)", r"\1", c.value[1:])
                   for row in wb["Summary"].iter_rows() for c in row if isinstance(c.value, str)}
z = zipfile.ZipFile(path)
def rels(part):
    name = posixpath.join(posixpath.dirname(part), "_rels", posixpath.basename(part) + ".rels")
    found = {}
    for m in re.finditer(r"<Relationship ([^>]*)/?>", z.read(name).decode()):
        attrs = dict(re.findall(r'(\w+)="([^"]*)"', m.group(1)))
        target = attrs["Target"]
        found[attrs["Id"]] = (target.lstrip("/") if target.startswith("/")
                              else posixpath.normpath(posixpath.join(posixpath.dirname(part), target)))
    return found
book = z.read("xl/workbook.xml").decode()
rid = re.search(r'<(?:\w+:)?sheet [^>]*name="Teachers"[^>]*?(?:r:id|\w+:id)="([^"]+)"', book).group(1)
sheet = rels("xl/workbook.xml")[rid]
drawing = [t for t in rels(sheet).values() if "/drawings/" in t][0]
x = z.read(drawing).decode()
anchors = {}
for kind, attrs, body in re.findall(r"<(?:\w+:)?(twoCellAnchor|oneCellAnchor)([^>]*)>(.*?)</(?:\w+:)?\1>", x, re.S):
    def marker(which):
        m = re.search(r"<(?:\w+:)?%s>(.*?)</(?:\w+:)?%s>" % (which, which), body, re.S)
        return m and [int(v) for v in re.findall(r"<(?:\w+:)?(?:col|row)>(\d+)<", m.group(1))]
    first = marker("from")
    sizing = kind == "twoCellAnchor" and 'editAs="oneCell"' not in attrs
    anchors[str(first[0])] = [first[1], marker("to")[1]] if sizing else [first[1]]
out["anchors"] = anchors
print(json.dumps(out))
)PY";

// Prints every cell of a workbook as openpyxl reads it: {sheet: {ref: [type, value, formula]}},
// with values in the JSON forms of `pelantro-dev xlsx dump`. Argument: the workbook.
inline const char* const OPENPYXL_CELLS = R"PY(
import openpyxl
path = sys.argv[1]
values = openpyxl.load_workbook(path, data_only=True)
formulas = openpyxl.load_workbook(path)
def form(v, dt):
    if v is None: return ["empty", None]
    if dt == "e": return ["error", v]
    if isinstance(v, bool): return ["boolean", v]
    if isinstance(v, int): return ["integer", v]
    if isinstance(v, float): return ["number", v]
    if isinstance(v, datetime.datetime): return ["datetime", v.isoformat()]
    if isinstance(v, datetime.date): return ["datetime", datetime.datetime(v.year, v.month, v.day).isoformat()]
    if isinstance(v, datetime.time): return ["time", v.isoformat()]
    if isinstance(v, datetime.timedelta): return ["duration", v.total_seconds()]
    return ["text", str(v)]
out = {}
for ws in values:
    fws = formulas[ws.title]
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            f = fws[c.coordinate]
            formula = f.value if f.data_type == "f" and isinstance(f.value, str) else None
            if c.value is None and formula is None: continue
            cells[c.coordinate] = form(c.value, c.data_type) + [formula]
    out[ws.title] = {"state": ws.sheet_state, "cells": cells}
print(json.dumps(out))
)PY";

}  // namespace xlsx_fixtures
