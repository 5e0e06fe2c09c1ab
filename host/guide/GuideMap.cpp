#include "guide/GuideMap.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "guide/UnicodeLowerCase.h"
#include "guide/Utf8Text.h"

namespace tavio::guide {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

void appendInteger(std::string& out, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
  out.append(digits, result.ptr);
}

}  // namespace

GuideMap::GuideMap() = default;
GuideMap::~GuideMap() = default;

std::size_t GuideMap::channelIndex(std::string_view channel) {
  // Guides list a channel's programmes together, so the previous spelling nearly always hits.
  if (haveLast_ && channel == lastSpelling_) return lastIndex_;
  std::size_t index = 0;
  if (const auto known = bySpelling_.find(channel); known != bySpelling_.end()) {
    index = known->second;
  } else {
    std::string lowerId = UnicodeLowerCase::apply(channel);
    if (const auto merged = byLowerId_.find(lowerId); merged != byLowerId_.end()) {
      index = merged->second;
    } else {
      index = channels_.size();
      byLowerId_.emplace(lowerId, index);
      channels_.push_back(Channel{std::move(lowerId), {}});
    }
    bySpelling_.emplace(std::string(channel), index);
  }
  lastSpelling_.assign(channel);
  lastIndex_ = index;
  haveLast_ = true;
  return index;
}

const char* GuideMap::store(std::string_view entry) {
  if (blocks_.empty() || blockSize_ - blockUsed_ < entry.size()) {
    blockSize_ = std::max(kBlockBytes, entry.size());
    blocks_.push_back(std::make_unique<char[]>(blockSize_));
    blockUsed_ = 0;
  }
  char* target = blocks_.back().get() + blockUsed_;
  std::memcpy(target, entry.data(), entry.size());
  blockUsed_ += entry.size();
  return target;
}

void GuideMap::add(std::string_view channel, std::int64_t start, std::int64_t stop,
                   std::string_view title, std::string_view description) {
  Channel& target = channels_[channelIndex(channel)];
  scratch_.clear();
  scratch_.append("{\"s\":");
  appendInteger(scratch_, start);
  scratch_.append(",\"e\":");
  appendInteger(scratch_, stop);
  scratch_.append(",\"t\":");
  Utf8Text::appendJsonString(scratch_, title);
  scratch_.append(",\"d\":");
  Utf8Text::appendJsonString(scratch_, description);
  scratch_.push_back('}');
  target.slots.push_back(Slot{start, store(scratch_), scratch_.size()});
  totalLength_ += scratch_.size();
  ++programmeCount_;
}

std::string GuideMap::toJson() {
  std::size_t capacity = 2 + totalLength_ + programmeCount_;
  for (Channel& channel : channels_) {
    // Guides are nearly always in order already; only sort what is not.
    const auto byStart = [](const Slot& left, const Slot& right) {
      return left.start < right.start;
    };
    if (!std::is_sorted(channel.slots.begin(), channel.slots.end(), byStart)) {
      std::stable_sort(channel.slots.begin(), channel.slots.end(), byStart);
    }
    capacity += channel.id.size() * 2 + 8;
  }
  std::string json;
  json.reserve(capacity);
  json.push_back('{');
  bool firstChannel = true;
  for (const Channel& channel : channels_) {
    if (!firstChannel) json.push_back(',');
    firstChannel = false;
    Utf8Text::appendJsonString(json, channel.id);
    json.append(":[");
    bool firstEntry = true;
    for (const Slot& slot : channel.slots) {
      if (!firstEntry) json.push_back(',');
      firstEntry = false;
      json.append(slot.text, slot.length);
    }
    json.push_back(']');
  }
  json.push_back('}');
  return json;
}

}  // namespace tavio::guide
