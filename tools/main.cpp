// pelantro-dev: command-line access to the core operations, for tests and reviews.
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <string>

#include "core/base/errors.hpp"
#include "core/base/logging.hpp"
#include "platform/heap.hpp"
#include "tools/dev.hpp"

namespace dev {
namespace {

struct Entry {
  std::string usage;
  CommandFn run = nullptr;
};

// A local static, because registrars run during static initialization, whose order across files
// the language leaves open: whichever registrar comes first builds the table. std::less<> lets a
// string_view be looked up without making a string, and the map keeps the usage list sorted by
// name.
std::map<std::string, Entry, std::less<>>& commands() {
  static std::map<std::string, Entry, std::less<>> table;
  return table;
}

void print_usage() {
  std::cerr << "usage: pelantro-dev COMMAND [ARGS...]\n\ncommands:\n";
  for (const auto& [name, entry] : commands()) std::cerr << "  " << entry.usage << "\n";
}

}  // namespace

// Starts from an empty object, so having no parameters gives {} and not null.
nlohmann::ordered_json params_json(const core::Params& params) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& entry : params) {
    const std::string& name = entry.first;
    const auto& value = entry.second;
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate>)
            out[name] = nullptr;
          else
            out[name] = v;
        },
        value.storage());
  }
  return out;
}

Registrar::Registrar(std::string_view name, std::string_view usage, CommandFn run) {
  // Assignment through the index means that a name registered twice keeps the later entry.
  commands()[std::string(name)] = Entry{std::string(usage), run};
}

Options::Options(const Args& args, std::vector<std::string> flags) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "--" or a single-dash word such as "-o" fails this test and becomes a positional, so
    // take_output has to remove -o OUT before the arguments come here.
    if (a.size() > 2 && a.rfind("--", 0) == 0) {
      std::string name = a.substr(2);
      std::string value;
      // Tested before the flags, so a name written with = is stored as an option even when it is
      // listed in flags. The first = splits: "--pattern=a=b" gives the name pattern and the value
      // "a=b".
      if (auto eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
        options_.emplace_back(name, value);
        continue;
      }
      bool is_flag = false;
      for (const auto& f : flags) is_flag = is_flag || f == name;
      if (is_flag) {
        flags_set_.push_back(name);
        continue;
      }
      if (i + 1 >= args.size()) throw UsageError("option --" + name + " needs a value");
      // The next argument is taken as it stands, even if it begins with dashes; the increment
      // keeps the loop from reading it again.
      options_.emplace_back(name, args[++i]);
    } else {
      positional_.push_back(a);
    }
  }
}

const std::string& Options::arg(std::size_t i, std::string_view what) const {
  if (i >= positional_.size()) throw UsageError("missing argument: " + std::string(what));
  return positional_[i];
}

std::optional<std::string> Options::get(std::string_view name) const {
  // Later matches overwrite earlier ones, so "--lang es --lang en" gives en. An option never given
  // stays nullopt, distinct from one given an empty value.
  std::optional<std::string> out;
  for (const auto& [n, v] : options_)
    if (n == name) out = v;
  return out;
}

std::vector<std::string> Options::get_all(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [n, v] : options_)
    if (n == name) out.push_back(v);
  return out;
}

bool Options::flag(std::string_view name) const {
  for (const auto& f : flags_set_)
    if (f == name) return true;
  return false;
}

long long Options::get_int(std::string_view name, long long fallback) const {
  auto v = get(name);
  if (!v) return fallback;
  try {
    std::size_t used = 0;
    long long n = std::stoll(*v, &used);
    // stoll stops at the first character that is not part of the number: "12x" uses 2 of 3
    // characters and is refused here. The empty UsageError is caught just below, along with
    // stoll's own exceptions for no number or overflow, and replaced by the message that names the
    // option.
    if (used != v->size()) throw UsageError("");
    return n;
  } catch (const std::exception&) {
    throw UsageError("option --" + std::string(name) + " needs an integer");
  }
}

void print_json(const nlohmann::ordered_json& value) {
  // The replace handler writes a replacement character for invalid UTF-8, where the default one
  // would throw.
  std::cout << value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

}  // namespace dev

int main(int argc, char** argv) {
  // Reading a large workbook fills the heap; large pages spare most of its page faults.
  platform::prefer_large_heap_pages();
  using namespace dev;
  // "help" alone lists the commands; "help page ..." is the help centre's command.
  if (argc < 2 || std::string_view(argv[1]) == "--help" || (argc == 2 && std::string_view(argv[1]) == "help")) {
    print_usage();
    return argc < 2 ? 2 : 0;
  }
  auto it = commands().find(std::string_view(argv[1]));
  if (it == commands().end()) {
    std::cerr << "unknown command: " << argv[1] << "\n";
    print_usage();
    return 2;
  }
  Args args(argv + 2, argv + argc);
  try {
    // The command's own result becomes the exit status. UsageError is a std::runtime_error, so its
    // handler must stay ahead of the one for std::exception; otherwise wrong use would end with
    // status 1 and no usage line.
    return it->second.run(args);
  } catch (const UsageError& e) {
    std::cerr << "error: " << e.what() << "\nusage: pelantro-dev " << it->second.usage << "\n";
    return 2;
  } catch (const core::UserError& e) {
    nlohmann::ordered_json err;
    err["error"] = e.message_key;
    err["params"] = params_json(e.params);
    std::cerr << err.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
}
