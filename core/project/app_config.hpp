#pragma once
// The per-user settings file config.json: 18 fixed keys, each with a default and a validity test.
// Every read goes to the file; nothing is cached, so a value written by one screen is seen by every
// other at its next read.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace core::app_config {

using Value = nlohmann::ordered_json;

// A key that is not one of the settings.
class KeyError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// The 18 keys with their defaults, in their fixed order.
const Value& defaults();
// Whether `value` is acceptable for `key` (the test a stored value passes before it is handed out).
// Throws KeyError for an unknown key.
bool is_valid(std::string_view key, const Value& value);

// The stored value of `key` when it passes its test, else its default. Throws KeyError
// ("Unknown config key: " + key) for an unknown key, without reading the file.
Value get(std::string_view key);
// The values of several keys from one read of the file, as an object in the order of `keys` (a
// key given twice appears once). An unknown key throws KeyError with the key as its message.
Value get_many(const std::vector<std::string>& keys);
// Stores the members of the object `values` over the stored ones; other members (settings or not)
// stay. Values are stored as given, valid or not. Throws KeyError naming the first unknown key
// before touching anything; a file that exists but could not be read (a transient error) makes
// the update fail rather than replace the user's settings; write failures pass to the caller and
// leave the previous file intact.
void update(const Value& values);

// The settings file's path (creates the data folder).
std::filesystem::path config_path();

}  // namespace core::app_config
