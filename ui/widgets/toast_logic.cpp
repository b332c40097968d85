/*
 * Holds the toast's state and turns each change into calls on the surface. Both kinds of toast
 * start with hide(), so an offer, a timer or a drawing never carries over into the next one.
 */
#include "ui/widgets/toast_logic.hpp"

#include "ui/look/palette.hpp"

namespace ui::widgets {

std::string toast_accent(std::string_view level) {
  const palette::Tokens& tokens = palette::TOKENS;
  if (level == "OK") return tokens.success;
  if (level == "WARN") return tokens.warning;
  if (level == "ERROR") return tokens.danger;
  return tokens.primary;
}

void ToastModel::show(const std::string& text, std::string_view level) {
  // Also cancels the earlier timer: a toast shown 2000 ms after another would otherwise vanish
  // after 1200 ms instead of 3200.
  hide();
  surface_.draw_toast(text, toast_accent(level));
  text_ = text;
  job_ = surface_.after(VISIBLE_MS, [this] { hide(); });
}

void ToastModel::offer(Offer offer) {
  hide();
  offer_ = std::move(offer);
  draw_offer();
}

void ToastModel::draw_offer() {
  OfferPage page{.text = offer_->text(), .labels = {}, .close = offer_->close(), .accent = palette::TOKENS.primary};
  for (const OfferAction& action : offer_->actions) page.labels.push_back(action.label());
  surface_.draw_offer(page);
  labels_ = page.labels;
  text_ = page.text;
}

void ToastModel::hide() {
  offer_.reset();
  labels_.clear();
  if (job_) {
    surface_.cancel(*job_);
    job_.reset();
  }
  surface_.remove();
  text_.clear();
}

void ToastModel::retranslate() {
  if (!offer_) return;
  // Not hide(), which would forget the offer about to be redrawn.
  surface_.remove();
  draw_offer();
}

void ToastModel::click(std::size_t index) {
  if (!offer_ || index >= offer_->actions.size()) return;
  // The command is kept before hide() forgets the offer it belongs to.
  std::function<void()> command = offer_->actions[index].command;
  // Hiding first lets the command show a toast of its own that stays up.
  hide();
  if (command) command();
}

}  // namespace ui::widgets
