# Prints every part of a workbook that a user sees or made, as one flat JSON object, read with
# openpyxl: per sheet its title, state and order, every cell's value or formula, font, fill and
# number format, column widths, row heights, frozen pane, data validations, conditional formats and
# comments; the defined names.
#   /usr/bin/python3 dump_workbook.py FILE
import json
import sys

import openpyxl

wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": [(ws.title, ws.sheet_state) for ws in wb.worksheets]}
for ws in wb.worksheets:
    t = ws.title
    for row in ws.iter_rows():
        for c in row:
            key = f"{t}!{c.coordinate}"
            if c.value is not None:
                out[key + ".value"] = str(c.value)
            font = c.font
            if font.b or font.i or (font.color is not None and font.color.rgb not in (None, "FF000000")):
                out[key + ".font"] = f"{bool(font.b)} {bool(font.i)} {font.color.rgb if font.color else ''}"
            if c.fill is not None and c.fill.fill_type:
                out[key + ".fill"] = f"{c.fill.fill_type} {c.fill.fgColor.rgb}"
            if c.number_format != "General":
                out[key + ".format"] = c.number_format
            if c.comment is not None:
                out[key + ".comment"] = c.comment.text
    for letter, dim in ws.column_dimensions.items():
        if dim.width and dim.customWidth:
            out[f"{t}!col.{letter}.width"] = round(dim.width, 2)
    for number, dim in ws.row_dimensions.items():
        if dim.height:
            out[f"{t}!row.{number}.height"] = dim.height
    if ws.freeze_panes:
        out[f"{t}!freeze"] = ws.freeze_panes
    for i, dv in enumerate(ws.data_validations.dataValidation):
        out[f"{t}!validation.{i}"] = f"{dv.type} {dv.formula1} {dv.sqref}"
    for i, (rng, rules) in enumerate(ws.conditional_formatting._cf_rules.items()):
        out[f"{t}!conditional.{i}"] = f"{rng.sqref} " + " ".join(f"{r.type} {r.operator} {r.formula}" for r in rules)
names = wb.defined_names
items = names.items() if hasattr(names, "items") else ((n.name, n) for n in names.definedName)
for key, value in items:
    out[f"name.{key}"] = value.attr_text
print(json.dumps(out, ensure_ascii=False, sort_keys=True))
