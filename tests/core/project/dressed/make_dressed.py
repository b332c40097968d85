# Dresses a project workbook as a user would in a spreadsheet program, with openpyxl (not with
# Pelantro): fills, fonts, widths, a row height, extra columns with values and a formula, comments,
# a frozen pane, a drop-down list, a conditional format, a defined name and a sheet "My notes"
# whose formulas point at Teachers; the classrooms' "Simultaneous groups" are left empty.
#   /usr/bin/python3 make_dressed.py BASE OUT
# BASE: `pelantro-dev demo build basic en BASE`. The fixture beside this script was made so.
import sys

import openpyxl
from openpyxl.comments import Comment
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import Font, PatternFill
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation

base, out = sys.argv[1], sys.argv[2]
wb = openpyxl.load_workbook(base)

teachers = wb["Teachers"]
teachers["A1"].fill = PatternFill("solid", fgColor="FFD966")
teachers["B2"].font = Font(bold=True, color="C00000")
teachers["B4"].fill = PatternFill("solid", fgColor="DDEBF7")
teachers.column_dimensions["B"].width = 28
teachers.row_dimensions[3].height = 30
teachers["N1"] = "Office"
teachers["O1"] = "Double max"
for row, office in zip(range(2, 6), ["North", "South", "East", "West"]):
    teachers[f"N{row}"] = office
    teachers[f"O{row}"] = f"=D{row}*2"
teachers["B3"].comment = Comment("Bram leads the reading club", "Coordinator")
teachers.freeze_panes = "B2"
offices = DataValidation(type="list", formula1='"North,South,East,West"', allow_blank=True)
offices.add("N2:N5")
teachers.add_data_validation(offices)
teachers.conditional_formatting.add(
    "D2:D5", CellIsRule(operator="greaterThan", formula=["3"], fill=PatternFill("solid", bgColor="F8CBAD")))

subjects = wb["Subjects"]
subjects["B2"].comment = Comment("Taught in the mornings", "Coordinator")
subjects["B2"].font = Font(italic=True)

rooms = wb["Classrooms"]
for row in range(2, rooms.max_row + 1):
    rooms[f"F{row}"] = None

name = DefinedName("TeacherNames", attr_text="Teachers!$B$2:$B$5")
if hasattr(wb.defined_names, "add"):
    wb.defined_names.add(name)
elif hasattr(wb.defined_names, "append"):
    wb.defined_names.append(name)
else:
    wb.defined_names[name.name] = name

notes = wb.create_sheet("My notes", 1)
notes["A1"] = "First teacher"
notes["B1"] = "=Teachers!B2"
notes["A2"] = "Teachers"
notes["B2"] = "=COUNTA(Teachers!A2:A5)"
notes["A3"] = "Remember to ask about Friday"
notes["A1"].font = Font(bold=True)
notes.column_dimensions["A"].width = 34

wb.save(out)
