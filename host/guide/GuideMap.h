#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavio::guide {

// The included programmes, grouped by lower-cased channel id.
//
// Guides list each channel's programmes together and in time order, so entries are written
// straight into the answer as they arrive; when the whole document kept that order the answer
// needs no second copy. Otherwise it is rebuilt from the recorded positions at the end.
class GuideMap {
 public:
  // `maxBytes` bounds what the map holds (see GuideLimits::maxGuideMapBytes).
  explicit GuideMap(std::int64_t maxBytes);
  GuideMap(const GuideMap&) = delete;
  GuideMap& operator=(const GuideMap&) = delete;

  // Reader thread. `channel` as the document spells it (not empty); title and description are
  // already cut to their final length. Answers false, and adds nothing, once the programme would
  // take the map past its bound.
  bool add(std::string_view channel, std::int64_t start, std::int64_t stop, std::string_view title,
           std::string_view description);

  std::int64_t maxBytes() const { return maxBytes_; }

  // Reader thread, once at the end: the compact JSON object, each channel's entries ordered by
  // start (stable), channels in the order of their first included programme. Leaves the map
  // empty. With `index`, also writes where each channel's list lies in that text, as JSON:
  // [["id",start,end],...] with byte offsets (end exclusive), in the order of the text, so
  // that a reader can take one channel's list without scanning the whole map.
  std::string toJson(std::string* index = nullptr);

  std::size_t programmeCount() const { return programmeCount_; }

 private:
  static constexpr std::size_t kNoChannel = static_cast<std::size_t>(-1);

  struct Slot {
    std::int64_t start;
    std::size_t offset;  // in text_
    std::size_t length;
  };
  struct Channel {
    std::string id;
    std::vector<Slot> slots;
    std::size_t valueStart = 0;  // the list's '[' in the answer
    std::size_t valueEnd = 0;    // just after its ']'
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  using IndexByName = std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>>;

  std::size_t channelIndex(std::string_view channel);
  void reserveFor(std::size_t bytes);
  std::string rebuild();
  std::string indexText() const;

  std::vector<Channel> channels_;
  IndexByName bySpelling_;  // as written in the document; saves lower-casing every programme
  IndexByName byLowerId_;
  std::string lastSpelling_;
  std::size_t lastIndex_ = kNoChannel;

  std::string text_;  // "{" and then the channels' lists as they arrive
  std::size_t openChannel_ = kNoChannel;
  bool inAnswerOrder_ = true;
  std::size_t programmeCount_ = 0;
  std::int64_t maxBytes_;
  std::int64_t heldBytes_ = 0;  // text_ as written plus the bookkeeping below it
};

}  // namespace tavio::guide
