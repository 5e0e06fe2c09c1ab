#pragma once

#include <QByteArray>

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace tavio::guide {

// Guide maps waiting for the page that asked for them to read them from the application scheme
// (app://tavio/guide-map?id=…): the text goes to the page as bytes, without a JSON envelope
// around it. Each map is read once; the oldest unread ones are dropped past kMostHeld.
class GuideMapBodies {
 public:
  static constexpr std::size_t kMostHeld = 4;

  // The one registry of the process.
  static GuideMapBodies& instance();

  // Any thread. Keeps the map text and answers the id to read it by.
  std::string put(QByteArray text);

  // Any thread. The map text of the id, once; later calls with the same id find nothing.
  std::optional<QByteArray> take(const std::string& id);

 private:
  std::mutex mutex_;
  std::deque<std::pair<std::string, QByteArray>> held_;
  std::size_t nextId_ = 0;
};

}  // namespace tavio::guide
