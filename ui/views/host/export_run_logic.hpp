#pragma once
// The window's exports as the screens see them: whether output can be made now, the export folder,
// an export run started and stopped, a print, the folder of the last export, and the listeners
// told of each event, each change of state and each print (the window's export controller is one).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/exporter/packages.hpp"

namespace ui::views {

class ExportRun {
 public:
  using ExportEvent = core::exporter::packages::ExportEvent;
  using ExportOptions = core::exporter::packages::ExportOptions;

  virtual ~ExportRun() = default;

  virtual bool running() const = 0;
  // The translated reason why no output can be made now; "" when it can.
  virtual std::string blocked_reason() const = 0;
  // The stored export folder when it is an absolute path, else the default folder of the workbook.
  virtual std::filesystem::path folder() const = 0;
  // Plans and starts an export; true when a worker was started. `built`, when given, are the
  // sheets of the school and timetable in force as build_all makes them for the workbook's folder:
  // the plan then names its files from them instead of building every sheet again.
  virtual bool start(const ExportOptions& options, bool summarized = false,
                     const core::exporter::packages::KindSheets* built = nullptr) = 0;
  virtual void stop() = 0;
  // Writes one print PDF and hands it to the viewer; the number of sheets in it, 0 when nothing was
  // written or the viewer could not start.
  virtual int print_now(const ExportOptions& options,
                        const std::optional<std::pair<std::string, std::string>>& shown = std::nullopt) = 0;
  // Hands the folder of the last export to the opener; false when there is none or the opener could
  // not start.
  virtual bool open_folder() = 0;

  std::optional<std::filesystem::path> last_folder{};
  std::optional<std::filesystem::path> last_print{};
  // Told each event of a run, each change of state and each print's sheet count, in the order they
  // were added.
  std::vector<std::function<void(const ExportEvent&)>> on_event{};
  std::vector<std::function<void()>> on_state{};
  std::vector<std::function<void(int sheets)>> on_printed{};
};

}  // namespace ui::views
