#include "ui/tk/variable.hpp"

#include <cstdint>
#include <vector>

#include "ui/tk/tcl_detail.hpp"

namespace ui::tk {

namespace detail {

struct VariableState {
  Interp* interp = nullptr;
  std::string name;
  Command on_write;
  bool traced = false;

  static char* trace(ClientData data, Tcl_Interp*, const char*, const char*, int flags) {
    if (flags & (TCL_TRACE_DESTROYED | TCL_INTERP_DESTROYED)) return nullptr;
    auto* self = static_cast<VariableState*>(data);
    // The callback may destroy the owner and with it this state: work on copies.
    Interp* interp = self->interp;
    Command fn = self->on_write;
    if (!fn) return nullptr;
    try {
      fn();
    } catch (...) {
      interp->report(std::current_exception());
    }
    return nullptr;
  }

  ~VariableState() {
    Tcl_Interp* raw = interp->raw();
    if (traced) Tcl_UntraceVar2(raw, name.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_TRACE_WRITES, &trace, this);
    Tcl_UnsetVar2(raw, name.c_str(), nullptr, TCL_GLOBAL_ONLY);
  }
};

// The variables of one widget, dropped with it.
struct OwnedVariables {
  std::vector<std::shared_ptr<VariableState>> list;
};

}  // namespace detail

Variable Variable::create(const Widget& owner, std::string_view initial) {
  static std::uint64_t counter = 0;
  Interp& interp = owner.interp();
  interp.check_thread();
  auto state = std::make_shared<detail::VariableState>();
  state->interp = &interp;
  state->name = "::pelantro_var" + std::to_string(++counter);
  interp.attribute<detail::OwnedVariables>(owner.path()).list.push_back(state);
  Variable v;
  v.state_ = state;
  v.name_ = state->name;
  v.set(initial);
  return v;
}

std::shared_ptr<detail::VariableState> Variable::state() const {
  auto s = state_.lock();
  if (!s) throw Error("the variable " + name_ + " is gone");
  return s;
}

std::string Variable::get() const {
  auto s = state();
  Tcl_Obj* value = Tcl_GetVar2Ex(s->interp->raw(), s->name.c_str(), nullptr, TCL_GLOBAL_ONLY);
  if (!value) return {};
  return Obj::ref(value).str();
}

void Variable::set(std::string_view value) const {
  auto s = state();
  Obj text(value);
  if (!Tcl_SetVar2Ex(s->interp->raw(), s->name.c_str(), nullptr, text.get(), TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG))
    throw Error(Obj::ref(Tcl_GetObjResult(s->interp->raw())).str());
}

void Variable::on_write(Command fn) const {
  auto s = state();
  s->on_write = std::move(fn);
  if (!s->traced) {
    if (Tcl_TraceVar2(s->interp->raw(), s->name.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_TRACE_WRITES,
                      &detail::VariableState::trace, s.get()) != TCL_OK)
      throw Error("cannot trace " + s->name);
    s->traced = true;
  }
}

}  // namespace ui::tk
