/*
 * Carries out the user's file commands on one shared project: opening, saving, copying, closing
 * and restoring workbooks, and exchanging base lists. Dialogs, timers and toasts go through the
 * port, or through a hook set in place of a dialog, and the outcome comes back as a bool or an
 * optional path. A command that would leave the open project first commits what is typed through
 * the gate and then settles unsaved changes. Failed saves meet in one handler, which may lead on
 * to a reload or a copy. A save can also write on its own thread: the GUI thread begins it, polls
 * a flag, and then finishes or abandons it in the project.
 */
#include "ui/controllers/file_actions.hpp"

#include <atomic>
#include <ctime>
#include <system_error>
#include <thread>

#include "core/base/logging.hpp"
#include "core/base/scoped_flag.hpp"
#include "core/base/text.hpp"
#include "core/catalog/base_file.hpp"
#include "core/exporter/packages.hpp"
#include "core/i18n/date_format.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/backups.hpp"
#include "core/project/recent_files.hpp"
#include "core/samples/demos.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/excel_safe_write.hpp"
#include "core/workbook/file_kinds.hpp"
#include "core/workbook/template.hpp"
#include "core/project/app_config.hpp"
#include "platform/folders.hpp"
#include "platform/process.hpp"
#include "ui/controllers/file_names.hpp"

namespace ui::file_actions {

namespace fs = std::filesystem;
using core::i18n::t;
using core::project::WorkbookChangedError;
using core::excel_io::WorkbookError;
using core::excel_safe_write::WorkbookLockedError;

namespace {

auto logger() { return core::logging::get("ui.file_actions"); }

std::string s(std::string_view text) { return std::string(text); }

std::string name_of(const fs::path& path) { return path.filename().string(); }

// The text of a failure as the user reads it: a catalogue message for the program's own errors.
std::string detail_of(const std::exception& e) {
  // The cast looks at the dynamic type, so a UserError that arrives as a plain std::exception
  // still gets its translated text; other exceptions show their raw `what()`.
  if (const auto* user = dynamic_cast<const core::UserError*>(&e)) return t(user->message_key, user->params);
  return e.what();
}

std::chrono::local_seconds local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  // `tm_year` counts from 1900 and `tm_mon` from 0, while chrono takes the calendar numbers:
  // tm_year 125, tm_mon 0 and tm_mday 9 become 9 January 2025.
  const std::chrono::year_month_day ymd{std::chrono::year{tm.tm_year + 1900},
                                        std::chrono::month{static_cast<unsigned>(tm.tm_mon + 1)},
                                        std::chrono::day{static_cast<unsigned>(tm.tm_mday)}};
  return std::chrono::local_days{ymd} + std::chrono::hours{tm.tm_hour} + std::chrono::minutes{tm.tm_min} +
         std::chrono::seconds{tm.tm_sec};
}

// Whether two paths name the same file (or would, once created).
bool same_file(const fs::path& a, const fs::path& b) {
  // Files that exist are compared by identity, so two different spellings or a link still match.
  // Where that gives no match, the normalised paths are compared, which also works for a file not
  // yet created. The next call sets `ec` anew, so an error left here does no harm; a path that
  // cannot be resolved counts as different.
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  const fs::path ca = fs::weakly_canonical(a, ec);
  if (ec) return false;
  const fs::path cb = fs::weakly_canonical(b, ec);
  return !ec && ca == cb;
}

// Brings a hook's path into the string form a dialog returns, so that both take the same way
// afterwards; no path stays no answer.
std::optional<std::string> hook_answer(const std::optional<fs::path>& answer) {
  if (!answer) return std::nullopt;
  return answer->string();
}

}  // namespace

// Turns the answer of a save dialog into the path to write. Nothing comes back when the dialog was
// cancelled (no answer or an empty one) or when the user declines to replace a file; callers then
// stop without a message.
std::optional<fs::path> as_timetable(Port& port, const std::optional<std::string>& picked) {
  if (!picked || picked->empty()) return std::nullopt;
  const fs::path chosen(*picked);
  const fs::path target = core::file_kinds::timetable_path(chosen);
  // Once the naming rule has changed the path, the file to be written is no longer the one the
  // user picked, so a file already there needs a question of its own. An unchanged path is not
  // asked about here.
  if (target != chosen) {
    std::error_code ec;
    if (fs::exists(target, ec)) {
      const auto answer = port.ask(t("file.replace_title"), t("file.replace_message", {{"file", name_of(target)}}),
                                   {{s(CANCEL), t("dialog.cancel"), "secondary"}, {s(REPLACE), t("file.replace"), "danger"}},
                                   s(CANCEL));
      if (answer != REPLACE) return std::nullopt;
    }
  }
  return target;
}

// Underscores become spaces and runs of blanks shrink to one, with none at the ends: the stem
// "North_Hill__School" gives "North Hill School".
std::string school_name_of(const fs::path& path) {
  std::string stem = core::file_kinds::stem(name_of(path));
  for (char& c : stem)
    if (c == '_') c = ' ';
  std::string joined;
  for (const std::string& word : core::text::split_whitespace(stem)) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  return joined;
}

// How often the desktop opener's child is looked at, and for how many looks at most (a minute).
constexpr int OPENER_REAP_MS = 250;
constexpr int OPENER_REAP_TRIES = 240;

// The gate gets three callables: one commits what is typed and returns the reason for a refusal,
// empty when there is none; one shows that reason; one runs a step, later through `defer` if that
// is set and otherwise at once. The hooks are looked up at each call, so they can be set after
// construction. The callables hold `this`, so the object must stay where it is.
FileActions::FileActions(Port& port, core::project::Project& project)
    : port_(port),
      project_(project),
      gate_([this] { return commit_pending ? commit_pending() : std::string(); },
            [this](const std::string& reason) { port_.toast(t("file.typed_refused", {{"reason", reason}}), "WARN"); },
            [this](std::function<void()> step) {
              if (defer)
                defer(std::move(step));
              else
                step();
            }) {
  // The opener holds the port and not `this`, so looking after a child can go on when this object
  // is gone; the port has to outlive the timers.
  opener = [&port](const fs::path& path, Opened done) {
    const std::int64_t pid = platform::open_with_default_program(path);
    // Collects the child once it has ended, so that no zombie is left behind, and tells how it
    // ended.
    auto reap = std::make_shared<std::function<void(int)>>();
    *reap = [&port, pid, done = std::move(done), weak = std::weak_ptr<std::function<void(int)>>(reap)](int tries) {
      // No status means that the child has not ended yet, so another look is planned below. A
      // status of 0 is reported as success and any other as a failure.
      if (const auto status = platform::reap_child_status(pid)) {
        if (*status != 0) logger()->warn("The desktop opener ended with status {}", *status);
        if (done) done(*status == 0);
        return;
      }
      // After the last look the child is no longer watched and `done` is not called. A caller that
      // acts only on `false`, as download_base does, takes this silence as no failure.
      if (tries <= 0) return;
      // The function holds itself only weakly, because a strong pointer would form a cycle that is
      // never freed. The pending timer carries the strong pointer, so the chain lives just as long
      // as another look is due.
      if (auto again = weak.lock()) port.after(OPENER_REAP_MS, [again, tries] { (*again)(tries - 1); });
    };
    port.after(OPENER_REAP_MS, [reap] { (*reap)(OPENER_REAP_TRIES); });
  };
}

// The list keeps only a weak pointer, so the returned token is the subscription: the caller must
// hold it, and dropping it ends the calls.
FileActions::BaseToken FileActions::on_base(BaseListener listener) {
  auto token = std::make_shared<const BaseListener>(std::move(listener));
  base_listeners_.push_back(token);
  return token;
}

void FileActions::tell_base(std::string_view flag) {
  // A listener may drop its own token, or another's, while it is told.
  std::vector<BaseToken> alive;
  for (const auto& weak : base_listeners_)
    if (auto listener = weak.lock()) alive.push_back(std::move(listener));
  // Expired entries go before the first call, while no listener can touch the list. The round then
  // runs over strong copies, so a listener added during it is first told the next time.
  std::erase_if(base_listeners_, [](const auto& weak) { return weak.expired(); });
  for (const BaseToken& listener : alive) {
    try {
      (*listener)(flag);
    } catch (const std::exception& e) {
      // A listener that throws is logged and passed over, so the others are still told and the
      // file command that raised the event goes on.
      logger()->error("A listener of the base lists actions failed: {}", e.what());
    }
  }
}

std::vector<FileType> FileActions::file_types() const {
  return {{t("file.type_timetable"), "*" + s(core::file_kinds::TIMETABLE_SUFFIX)}, {t("file.type_workbook"), "*.xlsx"}};
}

void FileActions::error(std::string_view key, const core::Params& params) {
  port_.inform(t("file.error_title"), t(key, params), t("dialog.ok"));
}

std::string FileActions::file_name() const {
  const auto path = project_.path();
  return path ? name_of(*path) : std::string();
}

std::optional<std::string> FileActions::pick_save(const std::string& title, const fs::path& folder,
                                                  const std::string& name) {
  if (save_as_hook) return hook_answer(save_as_hook(folder, name));
  return port_.ask_save({title, file_types(), ".xlsx", folder.string(), name});
}

// ---- open, save, close ----------------------------------------------------------------------------

bool FileActions::settled() {
  // Committing typed text can lead back into a file command. The nested call gets false here and
  // stops, so the gate is not entered a second time.
  if (settling_) return false;
  const core::ScopedFlag settling(settling_);
  return gate_.pass();
}

// True means that the open work may be left: there was nothing unsaved, or it was saved or given
// up. The gate comes first because committing what is typed can itself make the project dirty.
bool FileActions::confirm_discard() {
  if (!settled()) return false;
  if (!project_.is_open() || !project_.dirty()) return true;
  const bool demo = project_.demo().has_value();
  const std::string message = demo ? t("file.unsaved_demo_message", {{"name", file_names::demo_name(project_)}})
                                   : t("file.unsaved_message", {{"file", file_name()}});
  const auto answer = port_.ask(t("file.unsaved_title"), message,
                                {{s(CANCEL), t("dialog.cancel"), "secondary"},
                                 {s(DISCARD), t("file.discard"), "danger-outline"},
                                 {s(SAVE), demo ? t("file.save_as") : t("file.save"), "primary"}},
                                s(SAVE));
  // A save that fails or is cancelled returns false, so the command that asked stops and the
  // unsaved work stays open.
  if (answer == SAVE) return save();
  if (answer == DISCARD) {
    if (on_discard) on_discard();
    return true;
  }
  return false;
}

// Called when an edit or a save is refused because the workbook has changed on disk. True means
// that a copy was written or the workbook was reloaded; Cancel, a closed question and a failed
// reload give false.
bool FileActions::changed_outside() {
  std::string message = t("file.changed_message", {{"file", file_name()}});
  // The copy is then made from the school's data alone.
  if (!project_.copy_keeps_workbook()) message += "\n\n" + t("file.changed_copy_rebuilt");
  const auto answer = port_.ask(t("file.changed_title"), message,
                                {{s(CANCEL), t("dialog.cancel"), "secondary"},
                                 {s(RELOAD), t("file.reload"), "danger-outline"},
                                 {s(SAVE_COPY), t("file.save_as"), "primary"}},
                                s(SAVE_COPY));
  // Save as… writes the edit that raised the question into the copy; otherwise it is not made and
  // the screen shows what the workbook holds again.
  if (answer == SAVE_COPY) return copy_work();
  project_.drop_refused_edit();
  if (answer != RELOAD) return false;
  try {
    project_.reload();
  } catch (const core::UserError& e) {
    error(e.message_key, e.params);
    return false;
  }
  port_.toast(t("file.reloaded", {{"file", file_name()}}), "WARN");
  return true;
}

// The read and the hand-over are separate steps: `read` only fills `done`, and the project changes
// afterwards, back on the calling thread. `run_aside` must have run the reader by the time it
// returns, because `*done` is used right after. `opening_` covers the read alone.
void FileActions::open_read(const std::function<core::project::OpenRead()>& read) {
  std::optional<core::project::OpenRead> done;
  {
    const core::ScopedFlag opening(opening_);
    port_.run_aside([&] { done.emplace(read()); });
  }
  project_.open(std::move(*done));
  // A workbook with more text than a save writes says so before any work is done on it.
  if (project_.text_over_save_limit()) {
    core::Params params = project_.text_limit_params();
    params.set("file", file_name());
    port_.inform(t("file.too_much_text_title"), t("file.too_much_text", params), t("dialog.ok"));
  }
}

bool FileActions::open_path(const fs::path& path, bool ask, std::string_view activity_key) {
  if (busy()) return false;
  // This check stands before the question about unsaved work, because a base lists file is
  // imported into the open project and does not replace it. `ask` is false for callers that have
  // already settled that question, such as open_dialog and restore_backup.
  if (core::base_file::kind_of(path, project_.aliases()) == core::base_file::KIND) return offer_import(path);
  if (ask && !confirm_discard()) return false;
  try {
    open_read([&] {
      core::project::OpenRead read = project_.read_for_open(path);
      read.activity_key = std::string(activity_key);
      return read;
    });
  } catch (const WorkbookError& e) {
    // A WorkbookError also takes the path off the recent files; the other errors leave the entry
    // there.
    core::recent_files::remove(path);
    error(e.message_key, e.params);
    return false;
  } catch (const core::UserError& e) {
    error(e.message_key, e.params);
    return false;
  }
  return true;
}

bool FileActions::save() {
  if (!project_.is_open() || busy() || !settled()) return false;
  // A demo has no file of the user's to write back to, so saving it means choosing one. save_as
  // passes the gate again, which is possible because the first pass is over by then.
  if (project_.demo()) return save_as();
  try {
    project_.save();
  } catch (...) {
    save_failed(std::current_exception(), std::nullopt);
    return false;
  }
  port_.toast(t("file.saved", {{"file", file_name()}}), "OK");
  return true;
}

// Sorts a failure by its type by throwing it again, so it serves both a catch block and an
// exception carried over from the writing thread. `onto` is the target of a save under a new name,
// and empty for a plain save. A type not listed here leaves this function as an exception, so
// callers must be ready for that.
void FileActions::save_failed(const std::exception_ptr& failure, const std::optional<fs::path>& onto) {
  try {
    std::rethrow_exception(failure);
  } catch (const WorkbookChangedError&) {
    changed_outside();
  } catch (const WorkbookLockedError& e) {
    error("error.workbook_locked", {{"file", name_of(e.path)}});
  } catch (const std::system_error& e) {
    if (onto) logger()->error("Could not save {}: {}", onto->string(), e.what());
    else logger()->error("Save failed: {}", e.what());
    error("file.save_failed", {{"file", onto ? name_of(*onto) : file_name()}, {"detail", detail_of(e)}});
  } catch (const core::UserError& e) {
    error(e.message_key, e.params);
  }
}

// ---- saving on a thread of its own ------------------------------------------------------------------

// A save whose workbook is being written on `thread`. The thread sets `saved` or `failed`, then
// `written`; the rest belongs to the GUI thread.
struct FileActions::Background {
  std::optional<fs::path> onto;
  std::function<void(bool)> done;
  // Keeps the input held for as long as it lives; poll_background lets go of it before it shows
  // anything.
  std::shared_ptr<void> hold;
  std::optional<core::project::LoadResult> saved;
  std::exception_ptr failed;
  // Set last by the thread. `saved` and `failed` are plain fields, so the GUI thread may read them
  // only after it has seen this flag set or has joined the thread.
  std::atomic<bool> written{false};
  std::thread thread;
  ~Background() {
    // Destroying a std::thread that is still joinable ends the program. Joining here also keeps
    // the fields alive until the thread has stopped writing to them, so dropping a job can wait
    // for the disk.
    if (thread.joinable()) thread.join();
  }
};

FileActions::~FileActions() {
  if (!background_) return;
  // This waits for the writer to end, and only then is the project told to give the save up, so
  // the writer never runs beside that call. The job's `done` is not called in this case.
  background_.reset();
  project_.abandon_save();
}

// True only says that the save has begun; its outcome comes later through `done`. When this
// returns false, `done` is never called.
bool FileActions::save_in_background(std::function<void(bool)> done) {
  if (!project_.is_open() || busy() || !settled()) return false;
  if (project_.demo()) return save_as_in_background(std::move(done));
  return begin_background(std::nullopt, std::move(done));
}

bool FileActions::save_as_in_background(std::function<void(bool)> done) {
  if (!project_.is_open() || busy() || !settled()) return false;
  const auto picked = ask_copy();
  if (!picked) return false;
  return begin_background(*picked, std::move(done));
}

bool FileActions::begin_background(const std::optional<fs::path>& onto, std::function<void(bool)> done) {
  core::project::Project::SaveWriter write;
  try {
    // The project prepares the save here on the GUI thread and returns the writer, the only part
    // that runs on the other thread. A refusal at this point is shown at once and no job is made.
    write = project_.begin_save(onto);
  } catch (...) {
    save_failed(std::current_exception(), onto);
    return false;
  }
  auto job = std::make_unique<Background>();
  job->onto = onto;
  job->done = std::move(done);
  // The raw pointer stays valid because the job owns the thread and joins it before it goes;
  // moving the unique_ptr later does not move the job itself. No exception may leave a thread's
  // function, so any failure is stored for the GUI thread.
  const auto body = [job = job.get(), write = std::move(write)] {
    try {
      job->saved.emplace(write());
    } catch (...) {
      job->failed = std::current_exception();
    }
    job->written.store(true, std::memory_order_release);
  };
  try {
    job->thread = std::thread(body);
  } catch (const std::system_error& e) {
    // No thread to be had: the workbook is written here, as save writes it.
    logger()->warn("Saving without a thread of its own: {}", e.what());
    // The thread was given a copy of `body`, so this one is still whole. It sets `written` as
    // usual, and the first poll then finishes the save in the same way.
    body();
  }
  job->hold = port_.hold_input();
  background_ = std::move(job);
  schedule_poll();
  return true;
}

void FileActions::schedule_poll() {
  // Each timer fires once, so the poll plans the next one itself. It may fire after this object is
  // gone, so `alive` is checked before `this` is touched.
  port_.after(SAVE_POLL_MS, [this, alive = std::weak_ptr<int>(alive_)] {
    if (!alive.expired()) poll_background();
  });
}

void FileActions::poll_background() {
  if (!background_) return;
  // The acquire load pairs with the release store in the writer: once it reads true, everything
  // the thread stored before is visible here.
  if (!background_->written.load(std::memory_order_acquire)) {
    schedule_poll();
    return;
  }
  // The job is taken out first, so that while the dialogs and `done` below run, `background_` is
  // already empty and can take the next job.
  const std::unique_ptr<Background> job = std::move(background_);
  if (job->thread.joinable()) job->thread.join();
  // The input waiting is served after what follows; a dialog below must be answerable.
  job->hold.reset();
  std::exception_ptr failure = job->failed;
  if (!failure) {
    try {
      // Finishing can fail too, and that failure is then shown in the same way as one from the
      // writer.
      project_.finish_save(std::move(*job->saved));
    } catch (...) {
      failure = std::current_exception();
    }
  } else {
    // The save is given up before the failure is shown, because showing it can lead into
    // copy_work, which makes no copy while the project is saving.
    project_.abandon_save();
  }
  if (failure) {
    try {
      save_failed(failure, job->onto);
    } catch (...) {
      // The caller hears of the failure even when save_failed lets the exception through, which
      // then goes on to whoever ran the timer.
      if (job->done) job->done(false);
      throw;
    }
    if (job->done) job->done(false);
    return;
  }
  if (job->onto) port_.toast(t("file.saved_as", {{"file", name_of(*job->onto)}}), "OK");
  else port_.toast(t("file.saved", {{"file", file_name()}}), "OK");
  if (job->done) job->done(true);
}

// A refused edit is dropped first, so this copy holds the work without it; the way through
// changed_outside keeps the edit and writes it into the copy.
bool FileActions::save_copy() {
  project_.drop_refused_edit();
  return copy_work();
}

bool FileActions::copy_work() {
  // While a save is running, no dialog is shown and the call ends like a cancelled one, with the
  // refused edit dropped.
  const auto picked = project_.saving() ? std::nullopt : ask_copy();
  if (!picked) {
    project_.drop_refused_edit();
    return false;
  }
  try {
    // The edit goes in only once a target is chosen, and before the copy is written, or the copy
    // would lack it.
    project_.apply_refused_edit();
    project_.save_copy_as(*picked);
  } catch (const WorkbookLockedError& e) {
    error("error.workbook_locked", {{"file", name_of(e.path)}});
    return false;
  } catch (const WorkbookError& e) {
    logger()->error("Could not save a copy to {}: {}", picked->string(), e.what());
    error("file.save_failed", {{"file", name_of(*picked)}, {"detail", detail_of(e)}});
    return false;
  } catch (const std::system_error& e) {
    logger()->error("Could not save a copy to {}: {}", picked->string(), e.what());
    error("file.save_failed", {{"file", name_of(*picked)}, {"detail", detail_of(e)}});
    return false;
  } catch (const core::UserError& e) {
    error(e.message_key, e.params);
    return false;
  }
  port_.toast(t("file.saved_as", {{"file", name_of(*picked)}}), "OK");
  return true;
}

bool FileActions::close() {
  if (busy()) return false;
  if (!confirm_discard()) return false;
  project_.close();
  return true;
}

// ---- open dialog, new timetable, template -----------------------------------------------------------

bool FileActions::open_dialog() {
  if (busy()) return false;
  if (!confirm_discard()) return false;
  const std::string picked = port_.ask_open({t("file.open_title"), file_types()});
  if (picked.empty()) return false;
  // Unsaved work was settled before the dialog opened, so open_path must not ask a second time.
  return open_path(picked, false);
}

bool FileActions::new_timetable() {
  if (busy()) return false;
  if (!confirm_discard()) return false;
  const std::string picked =
      port_.ask_save({t("file.new_title"), file_types(), ".xlsx", platform::documents_dir().string(),
                      core::file_kinds::timetable_name(t("file.new_default_name"))});
  const auto path = as_timetable(port_, picked);
  if (!path) return false;
  try {
    project_.new_timetable(*path, core::i18n::current_language(), school_name_of(*path));
  } catch (const WorkbookError& e) {
    logger()->error("Could not create the workbook: {}", e.what());
    error("file.create_failed", {{"file", name_of(*path)}, {"detail", detail_of(e)}});
    return false;
  } catch (const std::system_error& e) {
    logger()->error("Could not create the workbook: {}", e.what());
    error("file.create_failed", {{"file", name_of(*path)}, {"detail", detail_of(e)}});
    return false;
  } catch (const core::UserError& e) {
    error(e.message_key, e.params);
    return false;
  }
  port_.toast(t("file.new_created", {{"file", name_of(*path)}}), "OK");
  if (on_new) on_new();
  return true;
}

// Writes a separate file and leaves the open project alone, so unsaved work is not asked about.
bool FileActions::download_template() {
  const auto chosen = ask_new_file(t("file.template_title"),
                                   core::file_kinds::timetable_name(t("file.template_default_name")));
  if (!chosen) return false;
  const auto& [path, language] = *chosen;
  try {
    core::workbook_template::TemplateOptions options;
    if (project_.is_open()) options.open_project = project_.path();
    core::workbook_template::write_template(path, language, options);
  } catch (const std::system_error& e) {
    error("file.create_failed", {{"file", name_of(path)}, {"detail", detail_of(e)}});
    return false;
  } catch (const core::UserError& e) {
    error(e.message_key, e.params);
    return false;
  }
  port_.toast(t("file.template_created", {{"file", name_of(path)}}), "OK");
  return true;
}

// The language is asked before the file, and giving up either question ends the whole with nothing
// written.
std::optional<std::pair<fs::path, std::string>> FileActions::ask_new_file(const std::string& title,
                                                                         const std::string& name) {
  const auto language = port_.ask_language(title);
  if (!language || language->empty()) return std::nullopt;
  const auto path = as_timetable(port_, port_.ask_save({title, file_types(), ".xlsx", "", name}));
  if (!path) return std::nullopt;
  return std::pair{*path, *language};
}

// ---- demos, save as, backups ------------------------------------------------------------------------

bool FileActions::open_demo(std::string_view demo_id) {
  if (busy()) return false;
  if (!confirm_discard()) return false;
  const auto failed = [&](const std::exception& e) {
    logger()->error("Could not open the demo {}: {}", demo_id, e.what());
    std::string file;
    try {
      // An id the demo list does not know throws here; the message then names the id itself, so
      // reporting the error does not fail in turn.
      file = core::demos::file_name(demo_id);
    } catch (const std::out_of_range&) {
      file = std::string(demo_id);
    }
    error("file.create_failed", {{"file", file}, {"detail", detail_of(e)}});
    return false;
  };
  try {
    // The language is read here, before the reader is handed to `run_aside`, so the demo is built
    // in the one that was current when the command began.
    const std::string language = core::i18n::current_language();
    open_read([&] { return project_.read_demo_for_open(demo_id, language); });
  } catch (const WorkbookError& e) {
    return failed(e);
  } catch (const std::system_error& e) {
    return failed(e);
  } catch (const core::UserError& e) {
    error(e.message_key, e.params);
    return false;
  }
  return true;
}

bool FileActions::save_as() {
  if (!project_.is_open() || busy() || !settled()) return false;
  const auto picked = ask_copy();
  if (!picked) return false;
  try {
    project_.save_as(*picked);
  } catch (...) {
    // The chosen path is passed along so that log and message name the file that could not be
    // written, not the one still open.
    save_failed(std::current_exception(), *picked);
    return false;
  }
  port_.toast(t("file.saved_as", {{"file", name_of(*picked)}}), "OK");
  return true;
}

// Proposes a name and a folder for a copy. A workbook's copy is offered beside it, while a demo
// has no folder of the user's and starts in the documents folder.
std::optional<fs::path> FileActions::ask_copy() {
  const bool demo = project_.demo().has_value();
  const fs::path path = project_.path().value_or(fs::path());
  const std::string shown = demo ? file_names::demo_name(project_) : core::file_kinds::stem(name_of(path));
  const std::string name = core::file_kinds::timetable_name(t("file.demo_copy_name", {{"name", shown}}));
  const fs::path folder = demo ? platform::documents_dir() : path.parent_path();
  return as_timetable(port_, pick_save(t("file.save_as_title"), folder, name));
}

// Writes the backup into a file of its own and opens that, so the backup stays as it is. Unsaved
// work is settled first, before any name is asked for.
bool FileActions::restore_backup(const fs::path& backup) {
  if (busy()) return false;
  if (!confirm_discard()) return false;

  const auto record = core::backups::read(backup);
  // Without a readable record, the current time and the backup's own file name stand in. For a
  // record of 5 March 2024, 14:07, the proposed name gets the date "2024-03-05" and the time
  // "1407", without a colon.
  const auto when = core::date_format::date_time(record ? record->when : local_now());
  const std::string name = core::file_kinds::timetable_name(
      t("file.restored_name", {{"name", record ? record->workbook : backup.stem().string()},
                               {"date", core::date_format::format("%Y-%m-%d", when)},
                               {"time", core::date_format::format("%H%M", when)}}));
  const auto open_file = project_.is_open() ? project_.path() : std::nullopt;
  // The documents folder is the fallback. The open workbook's folder is preferred unless it
  // belongs to a demo or is the folder the backup lies in, so a restored file is not proposed
  // among the backups.
  fs::path folder = platform::documents_dir();
  if (open_file && !project_.demo() && !same_file(open_file->parent_path(), backup.parent_path()))
    folder = open_file->parent_path();

  const auto target = as_timetable(port_, pick_save(t("file.restore_title"), folder, name));
  if (!target) return false;
  // The open workbook would be replaced behind the project's back, without a backup of its own.
  if (open_file && same_file(*target, *open_file)) {
    error("backups.target_open", {{"file", name_of(*target)}});
    return false;
  }
  fs::path restored;
  try {
    restored = core::backups::restore(backup, *target);
  } catch (const core::backups::RestoreError& e) {
    error(e.message_key, e.params);
    return false;
  } catch (const std::system_error& e) {
    logger()->error("Could not restore {}: {}", backup.string(), e.what());
    error("file.create_failed", {{"file", name_of(*target)}, {"detail", detail_of(e)}});
    return false;
  } catch (const core::UserError& e) {
    error(e.message_key, e.params);
    return false;
  }
  // The restored file is already on disk here and stays there even if it cannot be opened.
  if (!open_path(restored, false, "activity.backup_restored")) return false;
  port_.toast(t("file.restored", {{"file", name_of(restored)}}), "OK");
  return true;
}

// ---- base lists workbook -----------------------------------------------------------------------------

std::vector<FileType> FileActions::base_types() const {
  return {{t("base_file.type"), "*" + s(core::file_kinds::BASE_SUFFIX)}, {t("file.type_workbook"), "*.xlsx"}};
}

std::optional<fs::path> FileActions::download_base() {
  // What is typed goes in first: the lists written are the school's as it stands.
  if (!gate_.pass()) return std::nullopt;
  const core::SchoolData* data = project_.is_open() ? project_.data() : nullptr;
  // The offer to include the school's lists needs an open project with at least one subject, room,
  // teacher or section.
  const bool can_include =
      data && !(data->subjects.empty() && data->rooms.empty() && data->teachers.empty() && data->sections.empty());
  const auto answer = port_.ask_download(can_include);
  if (!answer) return std::nullopt;
  // No lists are read from a project that cannot offer them, whatever the answer says.
  const bool include = *answer && can_include;

  std::string school = data ? core::text::strip(data->config.school_name) : std::string();
  if (school.empty()) school = t("base_file.default_school");
  std::string joined;
  // Words are joined with single underscores: "North  Hill School" gives "North_Hill_School".
  for (const std::string& word : core::text::split_whitespace(school)) joined += (joined.empty() ? "" : "_") + word;
  // The school name comes from the workbook: it must not steer the dialog into another folder.
  const std::string name =
      core::file_kinds::base_name(t("base_file.file_name", {{"school", core::exporter::packages::sanitize(joined)}}));
  const auto path = project_.path();
  const fs::path folder = project_.is_open() && path && !project_.demo() ? path->parent_path() : platform::documents_dir();

  std::optional<std::string> picked;
  if (save_base_as)
    picked = hook_answer(save_base_as(folder, name));
  else
    picked = port_.ask_save({t("base_file.download_title"), base_types(), ".xlsx", folder.string(), name});
  if (!picked || picked->empty()) return std::nullopt;
  const fs::path target = core::file_kinds::base_path(*picked);

  const std::string language = core::i18n::current_language();
  std::vector<core::Level> levels;
  if (data) {
    // Collects each level once and then sorts them, so sections at levels B, A, B give A, B. With
    // no project open the list stays empty.
    for (const auto& section : data->sections)
      if (std::find(levels.begin(), levels.end(), section->level) == levels.end()) levels.push_back(section->level);
    std::sort(levels.begin(), levels.end());
  }
  try {
    if (include) {
      const auto rows = core::base_file::current_rows(*data, language);
      core::base_file::write(target, language, levels, &rows);
    } else {
      core::base_file::write(target, language, levels);
    }
  } catch (const std::system_error& e) {
    logger()->error("Could not write the base file {}: {}", target.string(), e.what());
    error("file.create_failed", {{"file", name_of(target)}, {"detail", detail_of(e)}});
    return std::nullopt;
  } catch (const core::UserError& e) {
    logger()->error("Could not write the base file {}: {}", target.string(), e.what());
    error("file.create_failed", {{"file", name_of(target)}, {"detail", detail_of(e)}});
    return std::nullopt;
  }
  // The file is complete at this point, so listeners are told before the question about opening
  // it; whether it opens does not change the result.
  tell_base(DOWNLOADED);
  const auto open = port_.ask(t("base_file.created_title"), t("base_file.created", {{"file", name_of(target)}}),
                              {{s(LATER), t("base_file.later"), "secondary"}, {s(OPEN), t("base_file.open"), "primary"}},
                              s(OPEN));
  if (open == OPEN && opener) {
    // Holds the port and a copy of the path instead of `this` or locals, because the opener may
    // report after this function has returned.
    const auto failed = [&port = port_, target] {
      port.inform(t("file.error_title"), t("base_file.open_failed", {{"path", target.string()}}), t("dialog.ok"));
    };
    try {
      // An opener can fail twice over: by throwing when it cannot start, or later through this
      // callback. Both show the same message, the late one only while this object still exists.
      opener(target, [alive = std::weak_ptr<int>(alive_), failed](bool ok) {
        if (!ok && !alive.expired()) failed();
      });
    } catch (const std::exception& e) {
      logger()->error("Could not open {}: {}", target.string(), e.what());
      failed();
    }
  }
  return target;
}

// Reads, plans, previews and applies, in that order; the project changes only at the last step, so
// giving up earlier leaves its data as it was. Without `path` the user is asked for the file.
bool FileActions::import_base(const std::optional<fs::path>& path, const std::optional<std::string>& sheet) {
  if (busy()) return false;
  // What is typed goes in first: the import is planned against the school as it stands.
  if (project_.is_open() && !gate_.pass()) return false;
  if (!project_.is_open()) {
    port_.inform(t("base_file.import_title"), t("base_file.no_timetable"), t("dialog.ok"));
    return false;
  }
  std::optional<fs::path> chosen = path;
  if (!chosen) {
    if (pick_base) {
      chosen = pick_base();
    } else {
      const std::string picked = port_.ask_open({t("base_file.import_title"), base_types()});
      if (!picked.empty()) chosen = fs::path(picked);
    }
  }
  if (!chosen || chosen->empty()) return false;

  core::base_file::BaseFile base;
  try {
    base = core::base_file::read(*chosen, project_.aliases());
  } catch (const core::base_file::BaseFileError& e) {
    error(e.message_key, e.params);
    return false;
  }
  const std::string file = name_of(*chosen);
  // A table counts only from its second row on, so a file whose tables hold at most one row each
  // is reported as empty before any planning.
  const bool any_rows = std::any_of(base.tables.begin(), base.tables.end(),
                                    [](const auto& entry) { return entry.second.size() > 1; });
  if (!any_rows) {
    port_.inform(t("base_file.import_title"), t("base_file.empty", {{"file", file}}), t("dialog.ok"));
    return false;
  }

  // Joins the two parts into a catalogue key: "day" and "monday" look up "day.monday".
  const core::bulk::Shown shown = [](std::string_view enumeration, std::string_view value) {
    return t(std::string(enumeration) + "." + std::string(value));
  };
  std::string palette;
  // A setting that is missing or is not a string leaves `palette` empty, and the default takes its
  // place.
  if (const auto stored = core::app_config::get("subject_palette"); stored.is_string()) palette = stored.get<std::string>();
  if (palette.empty()) palette = std::string(core::subject_colors::DEFAULT_PALETTE);
  // A workbook that cannot be read again while the preview is open (deleted, locked meanwhile)
  // closes the preview; the error is shown once it is gone.
  std::optional<std::pair<std::string, core::Params>> failed;
  const auto plan_for = [&](const std::optional<std::set<std::string>>& only) {
    return core::base_file::plan(project_.draft(), base, project_.aliases(), shown, palette, only);
  };
  // The preview calls this when its choice of lists changes. It refers to locals of this function,
  // so the dialog must not keep it beyond ask_import.
  const dialogs::base_file::Replan replan = [&](const std::set<std::string>& only) {
    try {
      return plan_for(only);
    } catch (const WorkbookError& e) {
      failed.emplace(e.message_key, e.params);
      throw dialogs::base_file::ReplanFailed(e.what());
    }
  };
  core::base_file::ImportPlan offered;
  try {
    offered = plan_for(std::nullopt);
  } catch (const WorkbookError& e) {
    error(e.message_key, e.params);
    return false;
  }
  const auto accepted = port_.ask_import(offered, file, replan, sheet);
  // Checked before the answer, because a preview closed by a failed replan would otherwise look
  // like one the user cancelled.
  if (failed) {
    error(failed->first, failed->second);
    return false;
  }
  // A plan without edits would change nothing, so it ends here with no toast and no word to the
  // listeners.
  if (!accepted || accepted->edits.empty()) return false;

  try {
    if (!project_.apply_data_edit(accepted->edits)) return false;
  } catch (const WorkbookChangedError&) {
    changed_outside();
    return false;
  }
  std::string lists;
  for (const auto& item : accepted->sheets) {
    const auto added = item.found.count(core::bulk::NEW);
    // The toast names only lists that were included and brought something new.
    if (!item.included || added == 0) continue;
    if (!lists.empty()) lists += t("base_import.list_separator");
    lists += core::i18n::tn("base_import.new." + item.sheet, added);
  }
  // Repeated and faulty rows are counted together: 3 repeated and 2 faulty ones are reported as 5
  // skipped, and the toast turns into a warning.
  const std::int64_t skipped = accepted->count(core::bulk::REPEATED) + accepted->count(core::bulk::ERROR);
  std::string text = t("base_import.done", {{"file", file}, {"lists", lists}});
  if (skipped != 0)
    text = t("base_import.done_skipped", {{"text", text}, {"skipped", core::i18n::tn("bulk.done.rows", skipped)}});
  port_.toast(text, skipped != 0 ? "WARN" : "OK");
  tell_base(IMPORTED);
  return true;
}

bool FileActions::offer_import(const fs::path& path) {
  // The path leaves the recent files whatever the user answers, because that list is for
  // timetables.
  core::recent_files::remove(path);
  if (!project_.is_open()) {
    port_.inform(t("base_file.is_base_title"), t("base_file.is_base_no_timetable"), t("dialog.ok"));
    return false;
  }
  const auto answer = port_.ask(t("base_file.is_base_title"), t("base_file.is_base_message", {{"file", name_of(path)}}),
                                {{s(CANCEL), t("dialog.cancel"), "secondary"}, {s(IMPORT), t("base_file.import"), "primary"}},
                                s(IMPORT));
  if (answer != IMPORT) return false;
  return import_base(path);
}

}  // namespace ui::file_actions
