#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace tavio::bridge {

// The work one page load has under way (transfers above all). The scope ends when the page
// navigates away or its view closes, and whatever still runs for it is then cancelled instead of
// running on to its time limit.
class PageScope {
 public:
  using Token = std::uint64_t;

  PageScope() = default;
  PageScope(const PageScope&) = delete;
  PageScope& operator=(const PageScope&) = delete;

  // Any thread. Keeps `cancel` until remove(token) or the end of the scope; after the end it
  // runs at once (on the calling thread) and the answer is 0.
  Token add(std::function<void()> cancel);

  // Any thread. The work behind `token` ended by itself: nothing to cancel any more.
  void remove(Token token);

  // Any thread; the first call counts. Runs every kept cancel once, outside the lock.
  void end();

  bool ended() const;

 private:
  mutable std::mutex mutex_;
  bool ended_ = false;
  Token lastToken_ = 0;
  std::map<Token, std::function<void()>> cancels_;
};

}  // namespace tavio::bridge
