#pragma once
// The one gate of the window through which every command that changes the document, and every
// change of what a form shows, passes: it first commits every field being typed, on every screen
// (shown or not), into the record its form was loaded for, or stops with the reason. The screens
// commit; the gate only runs their commits, in the window's order, and knows when one is under way.
#include <functional>
#include <string>

namespace ui::views {

class TypingGate {
 public:
  // Commits what is typed on every screen: "" when nothing stands in the way, else the reason (the
  // screen at fault shows its field with the note).
  using CommitAll = std::function<std::string()>;
  // Tells the user the reason a pass stopped.
  using Tell = std::function<void(const std::string& reason)>;
  // Runs a step once the loop is back from the handler under way.
  using Defer = std::function<void(std::function<void()>)>;

  TypingGate() = default;
  TypingGate(CommitAll commit_all, Tell tell, Defer defer);
  TypingGate(const TypingGate&) = delete;
  TypingGate& operator=(const TypingGate&) = delete;

  // True once everything typed went in; false, with the reason told, when something typed stands
  // in the way. The commits it runs change the document through the gate itself: while it runs,
  // and while a field's own commit asks its question, the gate lets every change through.
  bool pass();
  bool passing() const { return passing_ > 0; }

  // A question that committing a typed value asks on its own, when its field is left: while one is
  // open, a save asked for waits on its answer (hold).
  class Question {
   public:
    explicit Question(TypingGate* gate);
    ~Question();
    Question(const Question&) = delete;
    Question& operator=(const Question&) = delete;

   private:
    TypingGate* gate_;
  };
  bool question_open() const { return questions_ > 0; }

  // Holds `then` until the last question open is answered, and runs it then (deferred); with no
  // question open it is deferred at once. A step already held is not held twice.
  void hold(std::function<void()> then);
  // Whether a step waits on the answer: a value the user kept from going in stays typed for it.
  bool holding() const { return static_cast<bool>(held_); }

 private:
  void answered();

  CommitAll commit_all_;
  Tell tell_;
  Defer defer_;
  int passing_ = 0;
  int questions_ = 0;
  std::function<void()> held_;
};

}  // namespace ui::views
