/*
 * Carries values between C++ and Tcl. An Obj holds one counted reference on a Tcl_Obj, taken in
 * its constructors and dropped in its destructor. Text goes in through to_tcl_text and comes out
 * through from_tcl_text, which copy plain ASCII as it is. The constructors from text and numbers
 * start the Tcl library first. A moved-from Obj holds a null pointer: it reads as empty text, and
 * its number and list conversions throw Error.
 */
#include "ui/tk/obj.hpp"

#include <tcl.h>

#include <climits>
#include <mutex>

#include "ui/tk/tcl_detail.hpp"

namespace ui::tk {

namespace detail {

void ensure_tcl_library() {
  static std::once_flag once;
  std::call_once(once, [] { Tcl_FindExecutable(nullptr); });
}

Tcl_Encoding utf8_encoding() {
  static Tcl_Encoding encoding = [] {
    ensure_tcl_library();
    Tcl_Encoding e = Tcl_GetEncoding(nullptr, "utf-8");
    // A throw leaves the static unset, so the next call tries again; an encoding once found is
    // kept for the life of the process.
    if (!e) throw Error("Tcl has no utf-8 encoding");
    return e;
  }();
  return encoding;
}

}  // namespace detail

namespace {

// Plain ASCII without NUL is the same in both forms, so most option names and numbers skip the
// encoder entirely.
bool plain_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c == 0 || c >= 0x80) return false;
  return true;
}

int checked_length(std::size_t n) {
  // The Tcl calls here take int lengths, so a larger size would be cut to a wrong or negative one.
  if (n > static_cast<std::size_t>(INT_MAX)) throw Error("text too long for Tcl");
  return static_cast<int>(n);
}

}  // namespace

std::string to_tcl_text(std::string_view utf8) {
  if (plain_ascii(utf8)) return std::string(utf8);
  Tcl_DString ds;
  Tcl_ExternalToUtfDString(detail::utf8_encoding(), utf8.data(), checked_length(utf8.size()), &ds);
  std::string out(Tcl_DStringValue(&ds), static_cast<std::size_t>(Tcl_DStringLength(&ds)));
  Tcl_DStringFree(&ds);
  return out;
}

std::string from_tcl_text(std::string_view tcl) {
  if (plain_ascii(tcl)) return std::string(tcl);
  Tcl_DString ds;
  Tcl_UtfToExternalDString(detail::utf8_encoding(), tcl.data(), checked_length(tcl.size()), &ds);
  // The result can hold real NUL characters, so its length comes from the DString and not from a
  // terminator.
  std::string out(Tcl_DStringValue(&ds), static_cast<std::size_t>(Tcl_DStringLength(&ds)));
  Tcl_DStringFree(&ds);
  // A surrogate left without its other half (an entry's edit that split a pair) is no character:
  // it goes, rather than reach the workbook as bytes that are not UTF-8.
  std::size_t kept = 0;
  // Closes the gaps in place: kept never passes i, so no unread byte is overwritten. ED A0 BD, a
  // lone surrogate, is skipped whole, while ED 9F BF (U+D7FF) is a real character and stays.
  for (std::size_t i = 0; i < out.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(out[k]); };
    if (byte(i) == 0xED && i + 2 < out.size() && byte(i + 1) >= 0xA0 && byte(i + 1) <= 0xBF &&
        (byte(i + 2) & 0xC0) == 0x80) {
      i += 3;
      continue;
    }
    out[kept++] = out[i++];
  }
  out.resize(kept);
  return out;
}

// A fresh Tcl value has a count of zero, so this increment makes the Obj its owner; for a value
// held elsewhere it adds one more holder.
Obj::Obj(Tcl_Obj* obj, Adopt) : obj_(obj) { Tcl_IncrRefCount(obj_); }

namespace {
// Tcl's allocator and encodings need the library started before the first value is made.
struct Started {
  Started() { detail::ensure_tcl_library(); }
};
}  // namespace

Obj::Obj() : Obj((Started(), Tcl_NewObj()), Adopt{}) {}

Obj::Obj(std::string_view text) {
  Started();
  if (plain_ascii(text)) {
    obj_ = Tcl_NewStringObj(text.data(), checked_length(text.size()));
  } else {
    std::string internal = to_tcl_text(text);
    obj_ = Tcl_NewStringObj(internal.data(), checked_length(internal.size()));
  }
  Tcl_IncrRefCount(obj_);
}

Obj::Obj(bool value) : Obj((Started(), Tcl_NewBooleanObj(value ? 1 : 0)), Adopt{}) {}
Obj::Obj(double value) : Obj((Started(), Tcl_NewDoubleObj(value)), Adopt{}) {}
Obj Obj::from_int(long long value) { return Obj((Started(), Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(value))), Adopt{}); }

Obj Obj::ref(Tcl_Obj* obj) { return Obj(obj ? obj : Tcl_NewObj(), Adopt{}); }

Obj Obj::list(std::initializer_list<Obj> items) { return list(std::span<const Obj>(items.begin(), items.size())); }

// Tcl_NewListObj takes its own reference to each element, so the list shares the values and can
// outlive the items.
Obj Obj::list(std::span<const Obj> items) {
  std::vector<Tcl_Obj*> objv;
  objv.reserve(items.size());
  for (const Obj& item : items) objv.push_back(item.get());
  return Obj(Tcl_NewListObj(checked_length(objv.size()), objv.data()), Adopt{});
}

Obj::Obj(const Obj& other) : obj_(other.obj_) { Tcl_IncrRefCount(obj_); }
Obj::Obj(Obj&& other) noexcept : obj_(other.obj_) { other.obj_ = nullptr; }

Obj& Obj::operator=(const Obj& other) {
  if (this != &other) {
    // The new reference is taken before the old one is dropped, so the count of a value both sides
    // share does not pass through zero.
    Tcl_IncrRefCount(other.obj_);
    if (obj_) Tcl_DecrRefCount(obj_);
    obj_ = other.obj_;
  }
  return *this;
}

Obj& Obj::operator=(Obj&& other) noexcept {
  if (this != &other) {
    if (obj_) Tcl_DecrRefCount(obj_);
    obj_ = other.obj_;
    other.obj_ = nullptr;
  }
  return *this;
}

Obj::~Obj() {
  if (obj_) Tcl_DecrRefCount(obj_);
}

std::string Obj::str() const {
  if (!obj_) return {};
  int length = 0;
  const char* bytes = Tcl_GetStringFromObj(obj_, &length);
  return from_tcl_text(std::string_view(bytes, static_cast<std::size_t>(length)));
}

long long Obj::to_int() const {
  Tcl_WideInt value = 0;
  // With a null interpreter Tcl leaves no message in an interpreter's result; the text goes into
  // the Error instead. to_double and to_bool work alike.
  if (!obj_ || Tcl_GetWideIntFromObj(nullptr, obj_, &value) != TCL_OK)
    throw Error("expected an integer but got \"" + str() + "\"");
  return static_cast<long long>(value);
}

double Obj::to_double() const {
  double value = 0;
  if (!obj_ || Tcl_GetDoubleFromObj(nullptr, obj_, &value) != TCL_OK)
    throw Error("expected a number but got \"" + str() + "\"");
  return value;
}

bool Obj::to_bool() const {
  int value = 0;
  if (!obj_ || Tcl_GetBooleanFromObj(nullptr, obj_, &value) != TCL_OK)
    throw Error("expected a boolean but got \"" + str() + "\"");
  return value != 0;
}

std::vector<Obj> Obj::to_list() const {
  int count = 0;
  Tcl_Obj** elements = nullptr;
  if (!obj_ || Tcl_ListObjGetElements(nullptr, obj_, &count, &elements) != TCL_OK)
    throw Error("expected a list but got \"" + str() + "\"");
  std::vector<Obj> out;
  out.reserve(static_cast<std::size_t>(count));
  // The elements array belongs to the list, so ref gives each element a holder of its own and the
  // result stays good after this Obj is gone. Plain text is parsed: "a b" gives two elements.
  for (int i = 0; i < count; ++i) out.push_back(ref(elements[i]));
  return out;
}

std::vector<std::string> Obj::to_strings() const {
  std::vector<std::string> out;
  for (const Obj& item : to_list()) out.push_back(item.str());
  return out;
}

// Measures Tcl's string form without converting it; an empty list counts as empty too.
bool Obj::empty() const {
  if (!obj_) return true;
  int length = 0;
  Tcl_GetStringFromObj(obj_, &length);
  return length == 0;
}

}  // namespace ui::tk
