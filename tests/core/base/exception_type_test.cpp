/*
 * Checks the readable name given for the exception being handled. A helper throws, catches
 * everything and asks for the name while its handler is still active, since outside a handler
 * there is no exception to name.
 */
#include "core/base/exception_type.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "core/base/errors.hpp"

namespace exception_type_test {

// Has no std::exception base, so its name cannot come from what() or a common base class.
struct Failure {};

// The type named inside the handler of an exception thrown by `thrower`.
template <typename F>
std::string caught_type(F thrower) {
  try {
    thrower();
  } catch (...) {
    return core::current_exception_type();
  }
  // Reached when the thrower returns normally; the text matches no expected name, so the test
  // fails visibly.
  return "nothing thrown";
}

TEST(ExceptionType, NamesTheCaughtTypeDemangled) {
  EXPECT_EQ(caught_type([] { throw std::out_of_range("index"); }), "std::out_of_range");
  EXPECT_EQ(caught_type([] { throw core::UserError("error.x"); }), "core::UserError");
  EXPECT_EQ(caught_type([] { throw Failure{}; }), "exception_type_test::Failure");
  EXPECT_EQ(caught_type([] { throw 7; }), "int");
  // Rethrown from a stored exception, as an unhandled error reaches the report.
  const std::exception_ptr stored = std::make_exception_ptr(std::logic_error("late"));
  EXPECT_EQ(caught_type([&stored] { std::rethrow_exception(stored); }), "std::logic_error");
}

TEST(ExceptionType, NamesTheInnermostHandledExceptionAndNoneOutsideAHandler) {
  EXPECT_EQ(core::current_exception_type(), "unknown exception");
  try {
    throw std::runtime_error("outer");
  } catch (const std::runtime_error&) {
    EXPECT_EQ(caught_type([] { throw Failure{}; }), "exception_type_test::Failure");
    // The helper's handler has ended by now, so the outer exception is the current one again.
    EXPECT_EQ(core::current_exception_type(), "std::runtime_error");
  }
  EXPECT_EQ(core::current_exception_type(), "unknown exception");
}

}  // namespace exception_type_test
