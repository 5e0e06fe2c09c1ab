#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavio::guide {

// The included programmes, grouped by lower-cased channel id, each already written as its JSON
// entry so that memory stays close to the size of the answer.
class GuideMap {
 public:
  GuideMap();
  ~GuideMap();
  GuideMap(const GuideMap&) = delete;
  GuideMap& operator=(const GuideMap&) = delete;

  // Reader thread. `channel` as the document spells it (not empty); the description is already
  // cut to its final length.
  void add(std::string_view channel, std::int64_t start, std::int64_t stop, std::string_view title,
           std::string_view description);

  // Reader thread, once at the end: sorts each channel by start (stable) and answers the compact
  // JSON object. Channels appear in the order of their first included programme.
  std::string toJson();

  std::size_t programmeCount() const { return programmeCount_; }

 private:
  struct Slot {
    std::int64_t start;
    const char* text;
    std::size_t length;
  };
  struct Channel {
    std::string id;
    std::vector<Slot> slots;
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  using IndexByName = std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>>;

  std::size_t channelIndex(std::string_view channel);
  const char* store(std::string_view entry);

  std::vector<Channel> channels_;
  IndexByName bySpelling_;  // as written in the document; saves lower-casing every programme
  IndexByName byLowerId_;
  std::string lastSpelling_;
  std::size_t lastIndex_ = 0;
  bool haveLast_ = false;

  // Entries live in large blocks so that no per-entry allocation is made and nothing moves.
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t blockUsed_ = 0;
  std::size_t blockSize_ = 0;
  std::string scratch_;
  std::size_t totalLength_ = 0;
  std::size_t programmeCount_ = 0;
};

}  // namespace tavio::guide
