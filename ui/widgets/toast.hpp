#pragma once
// The toast over the main window's bottom-right corner: a plain message that hides itself after
// VISIBLE_MS, or an offer with action buttons and a close link that stays until it is hidden. The
// states live in ToastModel; this class draws them and runs the hide timer on Tk.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ui/tk/tk.hpp"
#include "ui/widgets/toast_logic.hpp"

namespace ui::widgets {

class Toast final : private ToastSurface {
 public:
  explicit Toast(const tk::Widget& root);
  ~Toast() override;
  Toast(const Toast&) = delete;
  Toast& operator=(const Toast&) = delete;

  void show(const std::string& text, std::string_view level = "OK") { model_.show(text, level); }
  void offer(Offer offer) { model_.offer(std::move(offer)); }
  void hide() { model_.hide(); }
  void retranslate() { model_.retranslate(); }

  // The text on screen ("" when nothing is shown).
  const std::string& text() const { return model_.text(); }
  // The offer's action buttons by their label as drawn; empty when no offer is shown.
  const std::map<std::string, tk::Widget>& actions() const { return actions_; }
  // The frame on screen, if any.
  const std::optional<tk::Widget>& frame() const { return frame_; }

 private:
  void draw_toast(const std::string& text, const std::string& accent) override;
  void draw_offer(const OfferPage& page) override;
  void remove() override;
  std::uint64_t after(int ms, std::function<void()> fn) override;
  void cancel(std::uint64_t job) override;

  tk::Widget outer(const std::string& accent);
  void place(const tk::Widget& frame);

  tk::Widget root_;
  ToastModel model_;
  std::optional<tk::Widget> frame_;
  std::map<std::string, tk::Widget> actions_;
  std::unordered_map<std::uint64_t, tk::Timer> timers_;
  std::uint64_t next_timer_ = 1;
};

}  // namespace ui::widgets
