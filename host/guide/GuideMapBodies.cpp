/*
 * Holds finished map texts under one mutex until a single take hands each out by id. put appends
 * to a deque and drops the oldest entry once more than kMostHeld are held, so a fifth unread map
 * evicts the first. take searches linearly, which stays short with at most four entries.
 */
#include "guide/GuideMapBodies.h"

#include <QRandomGenerator>

namespace tavio::guide {

GuideMapBodies& GuideMapBodies::instance() {
  static GuideMapBodies bodies;
  return bodies;
}

std::string GuideMapBodies::put(QByteArray text) {
  std::lock_guard lock(mutex_);
  // A counter for uniqueness and a random part so that ids are not guessable.
  std::string id =
      std::to_string(++nextId_) + "-" + std::to_string(QRandomGenerator::global()->generate64());
  held_.emplace_back(id, std::move(text));
  while (held_.size() > kMostHeld) held_.pop_front();
  return id;
}

std::optional<QByteArray> GuideMapBodies::take(const std::string& id) {
  std::lock_guard lock(mutex_);
  for (auto entry = held_.begin(); entry != held_.end(); ++entry) {
    if (entry->first != id) continue;
    QByteArray text = std::move(entry->second);
    held_.erase(entry);
    return text;
  }
  return std::nullopt;
}

}  // namespace tavio::guide
