#pragma once
// Where the screens' sortable lists keep their sort: the setting "list_sort", one entry per list
// name, so that a list comes back sorted the same way, also after a restart.
#include "ui/widgets/sort_key.hpp"

namespace ui::views::saved_sorts {

// The store every sortable list of the screens is given. Each load and each save reads the
// settings anew, so that a save keeps the entries that other lists wrote meanwhile; a save that
// cannot be written throws, as the settings do.
widgets::tree_sort::SortStore settings();

}  // namespace ui::views::saved_sorts
