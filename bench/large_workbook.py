"""Makes the large project workbook of the loading comparison, and times the scripting library on it.

  large_workbook.py make TEMPLATE OUT ROWS [COLUMNS]  -- fills the class plan of a template made by
      `pelantro-dev template OUT --lang en` with ROWS lesson rows (every column written) and sets
      the school name; with COLUMNS=1 only the first column is written (plain rows).
  large_workbook.py plain TEMPLATE OUT ROWS  -- the same template with ROWS plain class-plan rows (an
      id, a section and a number of periods), written straight into the package (openpyxl would
      take minutes for a million rows)
  large_workbook.py load WB   -- opens WB with openpyxl (what the comparison times)
  large_workbook.py save WB OUT  -- opens WB, changes one cell of the class plan, saves to OUT
  large_workbook.py compare DEV WB [RUNS]  -- runs `DEV load WB` and the openpyxl load side by side
      RUNS times (default 5), then `DEV edit` and the openpyxl save of one edited cell, and prints
      the medians of wall time and peak memory (maximum resident set) of each, and the ratios

Run by Debian's /usr/bin/python3 with python3-openpyxl.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

import openpyxl


def make(template, out, rows, columns=14):
    wb = openpyxl.load_workbook(template)
    wb["Settings"]["B2"] = "Large school"
    ws = wb["Class plan"]
    ws.delete_rows(2, ws.max_row)
    for i in range(rows):
        full = [
            f"L{i + 1}", f"G{i % 400 + 1}", f"S{i % 25 + 1}", f"T{i % 300 + 1}", 1 + i % 6, 1 + i % 2,
            f"R{i % 90 + 1}", "No", f"Group {i % 2 + 1}", f"T{(i + 7) % 300 + 1}", f"S{(i + 3) % 25 + 1}",
            f"R{(i + 5) % 90 + 1}", "Group 2", f"Note {i % 50}",
        ]
        ws.append(full[:columns])
    wb.save(out)


def plain(template, out, rows):
    with zipfile.ZipFile(template) as zin:
        wb = zin.read("xl/workbook.xml").decode()
        rid = re.search(r'<sheet [^>]*name="Class plan"[^>]*r:id="([^"]+)"', wb).group(1)
        rels = zin.read("xl/_rels/workbook.xml.rels").decode()
        target = re.search(r'<Relationship [^>]*Id="%s"[^>]*>' % rid, rels).group(0)
        target = re.search(r'Target="([^"]+)"', target).group(1)
        part = "xl/" + target.lstrip("/").replace("xl/", "", 1)
        sheet = zin.read(part).decode()
        head, rest = sheet.split("<sheetData>", 1)
        header = rest[: rest.index("</row>") + len("</row>")]
        body = "".join('<row r="%d"><c r="A%d" t="inlineStr"><is><t>L%d</t></is></c><c r="B%d" t="inlineStr"><is><t>G%d</t></is></c>'
                       '<c r="C%d"><v>%d</v></c></row>' % (r, r, r, r, r % 400, r, r % 6 + 1) for r in range(2, rows + 2))
        tail = rest[rest.index("</sheetData>"):]
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as zout:
            for item in zin.infolist():
                data = head + "<sheetData>" + header + body + tail if item.filename == part else zin.read(item.filename)
                zout.writestr(item.filename, data)


def measure(command):
    """Wall seconds, processor seconds (user and system) and peak resident kilobytes of one run."""
    start = time.perf_counter()
    proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        raise SystemExit("failed: %s" % " ".join(command))
    return elapsed, usage.ru_maxrss, usage.ru_utime + usage.ru_stime


def compare(dev, wb, runs=5):
    me = [sys.executable, os.path.abspath(__file__)]
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.xlsx")
        pairs = {
            "load": ([dev, "load", wb], me + ["load", wb]),
            "save": ([dev, "edit", wb, out, "--set", "Class plan!N2=Edited"], me + ["save", wb, out]),
        }
        for name, (ours, theirs) in pairs.items():
            a, b = [], []
            for _ in range(runs):  # alternated, so that both see the same load of the machine
                a.append(measure(ours))
                b.append(measure(theirs))
            ta, tb = statistics.median(x[0] for x in a), statistics.median(x[0] for x in b)
            ma, mb = statistics.median(x[1] for x in a), statistics.median(x[1] for x in b)
            ca, cb = statistics.median(x[2] for x in a), statistics.median(x[2] for x in b)
            print("%s: pelantro %.3f s (%.3f s processor) %.1f MB | openpyxl %.3f s (%.3f s processor) %.1f MB"
                  " | %.1f times faster (%.1f in processor time)" % (name, ta, ca, ma / 1024, tb, cb, mb / 1024, tb / ta, cb / ca))


def main():
    command = sys.argv[1]
    if command == "make":
        make(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]) if len(sys.argv) > 5 else 14)
    elif command == "plain":
        plain(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif command == "load":
        openpyxl.load_workbook(sys.argv[2])
    elif command == "save":
        wb = openpyxl.load_workbook(sys.argv[2])
        wb["Class plan"]["N2"] = "Edited"
        wb.save(sys.argv[3])
    elif command == "compare":
        compare(sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 5)
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
