#include "bridge/PageScope.h"

namespace tavio::bridge {

PageScope::Token PageScope::add(std::function<void()> cancel) {
  {
    std::lock_guard lock(mutex_);
    if (!ended_) {
      const Token token = ++lastToken_;
      cancels_.emplace(token, std::move(cancel));
      return token;
    }
  }
  cancel();
  return 0;
}

void PageScope::remove(Token token) {
  std::lock_guard lock(mutex_);
  cancels_.erase(token);
}

void PageScope::end() {
  std::map<Token, std::function<void()>> cancels;
  {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    ended_ = true;
    cancels.swap(cancels_);
  }
  // Newest first: work still waiting for a slot goes before running work frees one, so nothing
  // of the page starts on its way out.
  for (auto cancel = cancels.rbegin(); cancel != cancels.rend(); ++cancel) cancel->second();
}

bool PageScope::ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

}  // namespace tavio::bridge
