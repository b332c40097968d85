#pragma once
// The import-audit page as the School setup area's first sub-view: the adapter that makes the page
// and answers its host (ImportAuditDelegate) from the main window and the area.
#include "ui/views/host/setup_subview.hpp"

namespace ui::views {

// The sub-view table entry of the import-audit page.
SubviewFactory import_audit_subview();

}  // namespace ui::views
