# Independent check of a timetable workbook with openpyxl.
#   check_xlsx.py FILE [SCENARIO ...]
# Always: the workbook opens, no two merged ranges of a sheet meet and none is a single cell.
# Each SCENARIO adds the checks of one fixture written by tests/tools/timetable_xlsx_test.cpp:
#   full       index, master and timetable sheets of the test school, in colour, with --generated
#   nocolor    no cell of any sheet has a solid fill
#   plain      the same school without --generated (no row 3 on the index)
#   single     one room sheet written alone
# Prints "ok" and exits 0, or prints the failed check and exits 1.
import sys

import openpyxl


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def expect(condition, message):
    if not condition:
        fail(message)


def bounds(rng):
    return rng.min_row, rng.min_col, rng.max_row, rng.max_col


def merges(ws):
    return sorted(str(r) for r in ws.merged_cells.ranges)


def check_merges(ws):
    ranges = [bounds(r) for r in ws.merged_cells.ranges]
    for i, a in enumerate(ranges):
        expect(not (a[0] == a[2] and a[1] == a[3]), "%s: single-cell merge %s" % (ws.title, a))
        for b in ranges[i + 1:]:
            meet = a[0] <= b[2] and b[0] <= a[2] and a[1] <= b[3] and b[1] <= a[3]
            expect(not meet, "%s: merges %s and %s meet" % (ws.title, a, b))


def print_area(ws):
    area = ws.print_area
    return ",".join(area) if isinstance(area, (list, tuple)) else str(area)


def rgb(cell):
    fill = cell.fill
    if fill is None or fill.fill_type != "solid":
        return None
    return str(fill.fgColor.rgb)


def check_entity(ws, color):
    for row in range(1, 5):
        expect("A%d:F%d" % (row, row) in merges(ws), "letterhead row %d not merged A:F: %s" % (row, merges(ws)))
    # rows: P1 P2 B1 P3 P4 B2 P5 P6 from row 7; the break bands stay whole
    expect("B9:F9" in merges(ws) and "B12:F12" in merges(ws), "break bands: %s" % merges(ws))
    expect("B7:B8" in merges(ws), "double on monday not merged: %s" % merges(ws))
    expect(ws.row_dimensions[7].height == 46 and ws.row_dimensions[9].height == 18, "row heights")
    expect(ws.column_dimensions["A"].width == 16 and ws.column_dimensions["B"].width == 26,
           "widths %r %r" % (ws.column_dimensions["A"].width, ws.column_dimensions["B"].width))
    expect(ws["B7"].value.startswith("Maths"), "lesson text %r" % ws["B7"].value)
    expect(ws["F13"].value == "Assembly", "closed slot %r" % ws["F13"].value)
    expect(ws["A16"].value is not None and "Maths" in ws["A16"].value, "pending line %r" % ws["A16"].value)
    expect(ws.freeze_panes == "B7", "freeze %r" % ws.freeze_panes)
    expect(print_area(ws).endswith("$A$1:$F$16"), "print area %r" % print_area(ws))
    ps = ws.page_setup
    expect(ps.orientation == "landscape" and str(ps.paperSize) == "1", "page %r %r" % (ps.orientation, ps.paperSize))
    expect(ws.sheet_properties.pageSetUpPr.fitToPage, "fitToPage")
    expect(ws.print_options.horizontalCentered, "centred")
    m = ws.page_margins
    expect((m.left, m.right, m.top, m.bottom) == (0.4, 0.4, 0.4, 0.4), "margins")
    expect(ws["A7"].font.b and not ws["A9"].font.b, "bold time of a teaching row only")
    expect(ws["A1"].font.b and ws["A1"].font.sz == 14 and ws["A3"].font.sz == 12, "letterhead fonts")
    expect(ws["B7"].border.left.style == "thin" and str(ws["B7"].border.left.color.rgb).endswith("8C8C8C"), "border")
    expect(ws["B7"].alignment.horizontal == "center" and ws["B7"].alignment.vertical == "center"
           and ws["B7"].alignment.wrap_text, "alignment")
    if color:
        expect(rgb(ws["B7"]) is not None and rgb(ws["B7"]).endswith("FFB2B2"), "lesson fill %r" % rgb(ws["B7"]))
        expect(rgb(ws["B9"]).endswith("F1F2F4") and rgb(ws["A9"]).endswith("F1F2F4"), "break fill")
        expect(rgb(ws["A6"]).endswith("E6EBF2") and rgb(ws["A7"]).endswith("E6EBF2"), "header fill")


def check_master(ws):
    expect([ws.cell(5, c).value for c in range(2, 32)] == list(range(1, 7)) * 5,
           "period numbers %r" % [ws.cell(5, c).value for c in range(2, 32)])
    expect(all(type(ws.cell(5, c).value) is int for c in range(2, 32)), "period numbers are numbers")
    expect("B4:G4" in merges(ws) and "A4:A5" in merges(ws) and "AA4:AF4" not in merges(ws), "day headers %s" % merges(ws))
    sections = [ws.cell(r, 1).value for r in range(6, 18)]
    expect(sections[0] == "0042" and all(s is not None for s in sections) and ws["A18"].value is None,
           "sections %r" % sections)
    expect(ws["A6"].data_type == "s", "section key is text")
    expect("B6:C6" in merges(ws), "double over two columns: %s" % merges(ws))
    expect(ws["B6"].font.sz == 8 and ws["B6"].value.startswith("Mat\n"), "lesson %r %r" % (ws["B6"].font.sz, ws["B6"].value))
    expect(ws.freeze_panes == "B6", "freeze %r" % ws.freeze_panes)
    expect(print_area(ws).endswith("$A$1:$AE$17"), "print area %r" % print_area(ws))
    expect(ws.column_dimensions["A"].width == 10 and ws.column_dimensions["B"].width == 9, "master widths")
    expect(ws.row_dimensions[6].height == 30, "section height")


def check_full(wb, generated, color):
    names = wb.sheetnames
    expect(names[:2] == ["Index", "Master"], "order %r" % names[:3])
    expect(wb.active.title == "Index", "active %r" % wb.active.title)
    expect(wb.properties.creator == "Pelantro", "creator %r" % wb.properties.creator)
    expect(wb.properties.title == "Escuela 0042", "title %r" % wb.properties.title)
    idx = wb["Index"]
    expect(idx.column_dimensions["A"].width == 70, "index width")
    expect((idx["A3"].value is not None) == generated, "A3 %r" % idx["A3"].value)
    expect(idx["A4"].value is None and idx["A5"].hyperlink.location == "'Master'!A1", "master link")
    links = {}
    for row in range(5, idx.max_row + 1):
        cell = idx.cell(row, 1)
        expect(cell.hyperlink is not None and cell.hyperlink.target is None, "row %d is no internal link" % row)
        expect(cell.font.u == "single" and str(cell.font.color.rgb).endswith("0563C1"), "link font row %d" % row)
        links[cell.hyperlink.location] = cell.value
    expect(len(links) == len(names) - 1, "one link per other sheet")
    for title in names[1:]:
        expect("'" + title.replace("'", "''") + "'!A1" in links, "no link to %r" % title)
    annex = [t for t in names if "Lab's annex" in t]
    expect(len(annex) == 1 and "'%s'!A1" % annex[0].replace("'", "''") in links, "room with an apostrophe")
    expect(names.index(annex[0]) == len(names) - 1, "rooms come last")
    check_master(wb["Master"])
    entity = wb[names[2]]
    check_entity(entity, color)
    formula = wb[names[2]]["C10"]
    expect(formula.data_type == "s" and formula.value.startswith("=1+1"), "=1+1 kept as text: %r" % formula.value)


def main():
    path, scenarios = sys.argv[1], sys.argv[2:]
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets:
        check_merges(ws)
    for scenario in scenarios:
        if scenario == "full":
            check_full(wb, True, True)
        elif scenario == "plain":
            check_full(wb, False, "nocolor" not in scenarios)
        elif scenario == "nocolor":
            for ws in wb.worksheets:
                for row in ws.iter_rows():
                    for cell in row:
                        expect(rgb(cell) is None, "%s!%s has a fill" % (ws.title, cell.coordinate))
            check_entity(wb[wb.sheetnames[2]], False)
        elif scenario == "single":
            expect(len(wb.sheetnames) == 1, "sheets %r" % wb.sheetnames)
            expect(wb.properties.creator == "Pelantro" and wb.properties.title is None, "single properties")
            expect("Lab's annex" in wb.sheetnames[0], "title %r" % wb.sheetnames[0])
        else:
            fail("unknown scenario " + scenario)
    print("ok")


main()
