"""Makes workbooks of hostile shapes, each within the reading caps, and measures what each costs.

  hostile_workbooks.py make DEV DIR   -- writes every shape into DIR (a template and a base lists
      file made by DEV, the `pelantro-dev` tool, filled straight into their packages)
  hostile_workbooks.py run DEV DIR [NAME ...]  -- runs each shape (or those named) through its
      commands under /usr/bin/time -v and prints a table: wall seconds, processor seconds (user
      and system: on a busy machine they tell what the command costs better than the wall time),
      peak resident megabytes, the outcome (ok, or the error key and the sheet it names), and whether the file was left
      byte for byte as it was

A shape passes when each command completes under 500 MB and 10 s, or is refused in under 2 s with
its key. Run by Debian's /usr/bin/python3 (openpyxl is needed only for the 20 000-row workbook,
made by large_workbook.py).
"""
import hashlib
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CLASS_PLAN = "Class plan"
AVAILABILITY = "Availability"


def sheet_part(names, title):
    """The part name of the sheet titled `title` in a package's names."""
    wb = names["xl/workbook.xml"].decode()
    rid = re.search(r'<sheet [^>]*name="%s"[^>]*r:id="([^"]+)"' % re.escape(title), wb).group(1)
    rels = names["xl/_rels/workbook.xml.rels"].decode()
    target = re.search(r'<Relationship [^>]*Id="%s"[^>]*>' % rid, rels).group(0)
    target = re.search(r'Target="([^"]+)"', target).group(1)
    return "xl/" + target.lstrip("/").replace("xl/", "", 1)


def read_package(path):
    with zipfile.ZipFile(path) as z:
        return {item.filename: z.read(item.filename) for item in z.infolist()}, [i.filename for i in z.infolist()]


def write_package(path, parts, order):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name in order:
            z.writestr(name, parts[name])


def text_cell(ref, text):
    return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, text)


def number_cell(ref, number):
    return '<c r="%s"><v>%d</v></c>' % (ref, number)


def replace_rows(parts, title, rows, keep_header=True):
    """Replaces the rows below the header of a sheet with `rows` (row elements' text, an iterable)."""
    part = sheet_part(parts, title)
    sheet = parts[part].decode()
    head, rest = sheet.split("<sheetData>", 1)
    header = rest[: rest.index("</row>") + len("</row>")] if keep_header else ""
    tail = rest[rest.index("</sheetData>"):]
    parts[part] = (head + "<sheetData>" + header + "".join(rows) + tail).encode()


def lesson_row(r, i, class_id):
    return ('<row r="%d">' % r + text_cell("A%d" % r, class_id) + text_cell("B%d" % r, "G%d" % (i % 400 + 1)) +
            text_cell("C%d" % r, "S%d" % (i % 25 + 1)) + text_cell("D%d" % r, "T%d" % (i % 300 + 1)) +
            number_cell("E%d" % r, 1 + i % 6) + number_cell("F%d" % r, 1) + "</row>")


def shape_full(parts, rows):
    """Rows with every column of the class plan written."""
    replace_rows(parts, CLASS_PLAN, (
        lesson_row(i + 2, i, "L%d" % (i + 1))[:-len("</row>")] + text_cell("G%d" % (i + 2), "R%d" % (i % 90 + 1)) +
        text_cell("H%d" % (i + 2), "No") + text_cell("I%d" % (i + 2), "Group %d" % (i % 2 + 1)) +
        text_cell("J%d" % (i + 2), "T%d" % ((i + 7) % 300 + 1)) + text_cell("K%d" % (i + 2), "S%d" % ((i + 3) % 25 + 1)) +
        text_cell("L%d" % (i + 2), "R%d" % ((i + 5) % 90 + 1)) + text_cell("M%d" % (i + 2), "Group 2") +
        text_cell("N%d" % (i + 2), "Note %d" % (i % 50)) + "</row>" for i in range(rows)))


def shape_classes(parts, rows, distinct):
    replace_rows(parts, CLASS_PLAN, (lesson_row(i + 2, i, "L%d" % (i % distinct + 1)) for i in range(rows)))


def shape_availability(parts, rows):
    days = ["Mon", "Tue", "Wed", "Thu", "Fri"]
    replace_rows(parts, AVAILABILITY, (
        '<row r="%d">' % (i + 2) + text_cell("A%d" % (i + 2), "Teacher") + text_cell("B%d" % (i + 2), "T%d" % (i % 300 + 1)) +
        text_cell("C%d" % (i + 2), days[i % 5]) + text_cell("D%d" % (i + 2), "P%d" % (i % 8 + 1)) + "</row>"
        for i in range(rows)))


def shape_three(parts, rows):
    replace_rows(parts, CLASS_PLAN, (
        '<row r="%d">' % (i + 2) + text_cell("A%d" % (i + 2), "L%d" % (i + 1)) + text_cell("B%d" % (i + 2), "G%d" % (i % 400)) +
        number_cell("E%d" % (i + 2), i % 6 + 1) + "</row>" for i in range(rows)))


def shape_one(parts, rows):
    replace_rows(parts, CLASS_PLAN, ('<row r="%d">' % (i + 2) + text_cell("A%d" % (i + 2), "L%d" % (i + 1)) + "</row>"
                                     for i in range(rows)))


def shape_long_texts(parts, rows, length):
    # Texts of varied letters, so that the sheet does not compress like a zip bomb.
    rng = random.Random(7)
    letters = "abcdefghijklmnopqrstuvwxyz "
    replace_rows(parts, CLASS_PLAN, (
        lesson_row(i + 2, i, "L%d" % (i + 1))[:-len("</row>")] +
        text_cell("N%d" % (i + 2), "".join(rng.choice(letters) for _ in range(length))) + "</row>"
        for i in range(rows)))


def shape_sheets(parts, order, sheets, cells):
    """Adds `sheets` sheets of `cells` cells each (ten a row), after the others."""
    wb = parts["xl/workbook.xml"].decode()
    rels = parts["xl/_rels/workbook.xml.rels"].decode()
    types = parts["[Content_Types].xml"].decode()
    next_id = max(int(x) for x in re.findall(r'sheetId="(\d+)"', wb)) + 1
    added_sheets, added_rels, added_types = [], [], []
    for n in range(sheets):
        name = "xl/worksheets/extra%d.xml" % (n + 1)
        rows = []
        for r in range(1, cells // 10 + 1):
            rows.append('<row r="%d">' % r + "".join(number_cell("%s%d" % (chr(65 + c), r), r * 10 + c) for c in range(10)) + "</row>")
        parts[name] = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="http://schemas.openxmlformats.org/'
                       'spreadsheetml/2006/main"><sheetData>' + "".join(rows) + "</sheetData></worksheet>").encode()
        order.append(name)
        added_sheets.append('<sheet name="Extra %d" sheetId="%d" r:id="rIdX%d"/>' % (n + 1, next_id + n, n + 1))
        added_rels.append('<Relationship Id="rIdX%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
                          'worksheet" Target="worksheets/extra%d.xml"/>' % (n + 1, n + 1))
        added_types.append('<Override PartName="/%s" ContentType="application/vnd.openxmlformats-officedocument.'
                           'spreadsheetml.worksheet+xml"/>' % name)
    parts["xl/workbook.xml"] = wb.replace("</sheets>", "".join(added_sheets) + "</sheets>").encode()
    parts["xl/_rels/workbook.xml.rels"] = rels.replace("</Relationships>", "".join(added_rels) + "</Relationships>").encode()
    parts["[Content_Types].xml"] = types.replace("</Types>", "".join(added_types) + "</Types>").encode()


def far_cell(parts, title):
    """Puts one text cell at XFD1048576 into a sheet."""
    part = sheet_part(parts, title)
    sheet = parts[part].decode()
    at = sheet.index("</sheetData>")
    parts[part] = (sheet[:at] + '<row r="1048576">' + text_cell("XFD1048576", "far") + "</row>" + sheet[at:]).encode()


def shape_styled_rows(parts):
    """The class plan formatted to the sheet's last row: one row of 14 cells, then 1 048 575 empty
    rows that carry only a format."""
    styles = parts["xl/styles.xml"].decode()
    count = int(re.search(r'<cellXfs count="(\d+)"', styles).group(1))
    replace_rows(parts, CLASS_PLAN, [lesson_row(2, 0, "L1")[:-len("</row>")] + "".join(
        text_cell("%s2" % chr(71 + c), "x") for c in range(8)) + "</row>"] + [
        '<row r="%d" s="%d" customFormat="1"/>' % (r, count - 1) for r in range(3, 1048577)])


def shape_formats(parts, formats):
    """A styles part holding `formats` cell formats."""
    styles = parts["xl/styles.xml"].decode()
    head, rest = styles.split("<cellXfs", 1)
    body = rest[rest.index(">") + 1:rest.index("</cellXfs>")]
    tail = rest[rest.index("</cellXfs>"):]
    extra = "".join('<xf numFmtId="%d" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>' % (i % 50)
                    for i in range(formats))
    parts["xl/styles.xml"] = (head + '<cellXfs count="%d">' % (body.count("<xf") + formats) + body + extra + tail).encode()


def project_shape(template, out, fill):
    parts, order = read_package(template)
    fill(parts, order)
    write_package(out, parts, order)


SHAPES = [
    # name, what, how it is made (None: made by large_workbook.py)
    ("lessons-20k", "20 000 plain lesson rows (14 columns)", None),
    ("availability-300k", "300 000 availability rows", lambda p, o: shape_availability(p, 300_000)),
    ("three-600k", "600 000 rows of three cells", lambda p, o: shape_three(p, 600_000)),
    ("one-1m", "1 000 000 rows of one cell", lambda p, o: shape_one(p, 1_000_000)),
    ("texts-2k", "2 000 rows of 30 000-character texts", lambda p, o: shape_long_texts(p, 2_000, 30_000)),
    ("texts-4k", "4 000 rows of 30 000-character texts (near the parts' size limit)",
     lambda p, o: shape_long_texts(p, 4_000, 30_000)),
    ("sheets-200", "200 sheets of 10 000 cells", lambda p, o: shape_sheets(p, o, 200, 10_000)),
    ("classes-100k", "100 000 lesson rows sharing ten class ids", lambda p, o: shape_classes(p, 100_000, 10)),
    ("classes-49k", "49 000 lesson rows sharing ten class ids (under the row limit)", lambda p, o: shape_classes(p, 49_000, 10)),
    ("three-49k", "49 000 rows of three cells (under the row limit)", lambda p, o: shape_three(p, 49_000)),
    ("lessons-49k", "49 000 rows of 14 cells, every reference unknown", lambda p, o: shape_full(p, 49_000)),
    ("styled-rows", "one lesson row, then 1 048 575 empty rows carrying a format", lambda p, o: shape_styled_rows(p)),
    ("formats-1m", "a styles part of 1 000 000 cell formats", lambda p, o: shape_formats(p, 1_000_000)),
]
BASE_SHAPE = ("base-far", "base lists file, one cell at XFD1048576 (a data sheet and the mark sheet)")


def make(dev, folder):
    os.makedirs(folder, exist_ok=True)
    template = os.path.join(folder, "template.xlsx")
    subprocess.run([dev, "template", template, "--lang", "en"], check=True, stdout=subprocess.DEVNULL)
    for name, _, fill in SHAPES:
        out = os.path.join(folder, name + ".xlsx")
        if fill is None:
            subprocess.run(["/usr/bin/python3", os.path.join(HERE, "large_workbook.py"), "make", template, out, "20000"], check=True)
        else:
            project_shape(template, out, fill)
    base = os.path.join(folder, "base.xlsx")
    subprocess.run([dev, "base-write", "--lang", "en", base], check=True, stdout=subprocess.DEVNULL)
    parts, order = read_package(base)
    titles = re.findall(r'<sheet [^>]*name="([^"]+)"', parts["xl/workbook.xml"].decode())
    far_cell(parts, "Teachers")
    far_cell(parts, next(t for t in titles if t.startswith("_")))
    write_package(os.path.join(folder, BASE_SHAPE[0] + ".xlsx"), parts, order)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def timed(command):
    """Wall seconds, processor seconds, peak resident MB and the outcome: ok, or the error key and sheet."""
    with tempfile.NamedTemporaryFile("r") as report:
        proc = subprocess.run(["/usr/bin/time", "-v", "-o", report.name] + command, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
        text = report.read()
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", text)
    seconds = (int(wall.group(1) or 0) * 3600 + int(wall.group(2)) * 60 + float(wall.group(3)))
    processor = sum(float(re.search(r"%s time \(seconds\): ([\d.]+)" % kind, text).group(1)) for kind in ("User", "System"))
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1)) / 1024
    outcome = "ok"
    if proc.returncode != 0:
        outcome = "exit %d" % proc.returncode
        for line in (proc.stdout + proc.stderr).decode(errors="replace").splitlines():
            try:
                error = json.loads(line)
            except ValueError:
                continue
            if isinstance(error, dict) and "error" in error:
                sheet = error.get("params", {}).get("sheet")
                outcome = error["error"] + (" [%s]" % sheet if sheet else "")
    return seconds, processor, peak, outcome


def commands(dev, folder, name, out):
    wb = os.path.join(folder, name + ".xlsx")
    if name == BASE_SHAPE[0]:
        template = os.path.join(folder, "template.xlsx")
        return wb, [("base-read", [dev, "base-read", wb]), ("base-kind", [dev, "base-kind", wb]),
                    ("base-plan", [dev, "base-plan", template, wb]), ("base-import", [dev, "base-import", template, wb, out])]
    # The save in place writes a copy of the workbook (the measured file stays as it is).
    copy = os.path.join(os.path.dirname(out), "in-place.xlsx")
    return wb, [("load", [dev, "load", wb]), ("audit", [dev, "audit", wb]),
                ("save-copy", [dev, "project", wb, "--save-copy", out]),
                ("save", ["/bin/sh", "-c", 'cp "$1" "$2" && exec "$0" project "$2" --save', dev, wb, copy])]


def run(dev, folder, only):
    names = [s[0] for s in SHAPES] + [BASE_SHAPE[0]]
    what = {s[0]: s[1] for s in SHAPES}
    what[BASE_SHAPE[0]] = BASE_SHAPE[1]
    print("| workbook | command | wall s | processor s | peak MB | outcome | file untouched | passes |")
    print("|---|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as tmp:
        for name in names:
            if only and name not in only:
                continue
            out = os.path.join(tmp, "out.xlsx")
            wb, steps = commands(dev, folder, name, out)
            for step, command in steps:
                before = digest(wb)
                seconds, processor, peak, outcome = timed(command)
                untouched = digest(wb) == before
                passes = untouched and ((outcome == "ok" and peak < 500 and seconds < 10) or (outcome != "ok" and seconds < 2))
                print("| %s | %s | %.2f | %.2f | %.0f | %s | %s | %s |" % (what[name], step, seconds, processor, peak, outcome,
                                                                  "yes" if untouched else "NO", "yes" if passes else "NO"))
                sys.stdout.flush()
                for left in (out, os.path.join(tmp, "in-place.xlsx")):
                    if os.path.exists(left):
                        os.remove(left)


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("make", "run"):
        raise SystemExit(__doc__)
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
    else:
        run(sys.argv[2], sys.argv[3], set(sys.argv[4:]))


if __name__ == "__main__":
    main()
