/*
 * Collects the included programmes as JSON text while they arrive and hands out that text,
 * reordered only when needed. add checks a worst-case size first, resolves the channel through
 * channelIndex, appends the entry to text_ and records its position as a Slot, opening a new list
 * whenever the channel changes. When a channel reappears after another or its starts go backwards,
 * inAnswerOrder_ drops and toJson rebuilds the text from the slots sorted by start; otherwise
 * text_ is closed and moved out as it is. toJson also writes the byte-range index and resets the
 * map.
 */
#include "guide/GuideMap.h"

#include <algorithm>
#include <charconv>

#include "guide/LargePages.h"
#include "guide/UnicodeLowerCase.h"
#include "guide/Utf8Text.h"

namespace tavio::guide {

namespace {

// The first growth reserves at least 4 MiB, so a guide's text does not pass through many small
// reallocations.
constexpr std::size_t kFirstReserveBytes = std::size_t{4} << 20;

void appendInteger(std::string& out, std::int64_t value) {
  // 24 characters hold any int64, sign included, so to_chars cannot run out of room.
  char digits[24];
  const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
  out.append(digits, result.ptr);
}

}  // namespace

GuideMap::GuideMap(std::int64_t maxBytes) : maxBytes_(maxBytes) { text_.push_back('{'); }

std::size_t GuideMap::channelIndex(std::string_view channel) {
  // Consecutive programmes usually share one spelling, so comparing with the last one skips both
  // hash lookups.
  if (lastIndex_ != kNoChannel && channel == lastSpelling_) return lastIndex_;
  std::size_t index = 0;
  if (const auto known = bySpelling_.find(channel); known != bySpelling_.end()) {
    index = known->second;
  } else {
    // Spellings that lower-case to the same id share one channel; each spelling is also
    // remembered, so it is lower-cased only once.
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
  return index;
}

void GuideMap::reserveFor(std::size_t bytes) {
  if (text_.capacity() - text_.size() >= bytes) return;
  // Grows at least to double: with 4 MiB capacity, 10 bytes free and 200 needed, the new capacity
  // is 8 MiB.
  const std::size_t capacity =
      std::max({text_.capacity() * 2, text_.size() + bytes, kFirstReserveBytes});
  // The hint must come before the first byte is written, or the pages are already small.
  std::string grown;
  grown.reserve(capacity);
  LargePages::prefer(grown.data(), grown.capacity());
  grown.append(text_);
  text_.swap(grown);
}

bool GuideMap::add(std::string_view channel, std::int64_t start, std::int64_t stop,
                   std::string_view title, std::string_view description) {
  // The most this programme can add: its entry with every character escaped, a new channel's
  // key (kept three times: the answer, the lower-case index, the spelling index) and a slot.
  const auto bound = static_cast<std::int64_t>((title.size() + description.size()) * 6 +
                                               channel.size() * 9 + sizeof(Slot) + 256);
  // Checked before anything changes, so a refused programme leaves the map as it was.
  if (heldBytes_ + bound > maxBytes_) return false;
  const std::size_t textBefore = text_.size();
  const std::size_t channelsBefore = channels_.size();
  const std::size_t index = channelIndex(channel);
  Channel& target = channels_[index];
  // Room for the usual case; a text full of escapes still fits, the string just grows itself.
  reserveFor((target.id.size() + title.size() + description.size()) * 2 + 96);
  if (index != openChannel_) {
    // Another run of a channel seen before, or a new channel after others.
    if (!target.slots.empty()) inAnswerOrder_ = false;
    if (openChannel_ != kNoChannel) {
      // Positions recorded here match the answer only while text_ keeps answer order; rebuild
      // recomputes them otherwise.
      channels_[openChannel_].valueEnd = text_.size() + 1;
      text_.append("],");
    }
    Utf8Text::appendJsonString(text_, target.id);
    text_.append(":[");
    target.valueStart = text_.size() - 1;
    openChannel_ = index;
  } else {
    text_.push_back(',');
  }
  // A start earlier than the channel's previous one also breaks the order within a run.
  if (!target.slots.empty() && start < target.slots.back().start) inAnswerOrder_ = false;
  const std::size_t offset = text_.size();
  text_.append("{\"s\":");
  appendInteger(text_, start);
  text_.append(",\"e\":");
  appendInteger(text_, stop);
  text_.append(",\"t\":");
  Utf8Text::appendJsonString(text_, title);
  text_.append(",\"d\":");
  Utf8Text::appendJsonString(text_, description);
  text_.push_back('}');
  // offset and length cover exactly the "{...}" entry without separators, so rebuild can copy
  // entries in any order.
  target.slots.push_back(Slot{start, offset, text_.size() - offset});
  ++programmeCount_;
  // Counts the real growth of text_ rather than the bound; a new channel also adds its three
  // copies of the id.
  heldBytes_ += static_cast<std::int64_t>(text_.size() - textBefore + sizeof(Slot));
  if (channels_.size() != channelsBefore) {
    heldBytes_ += static_cast<std::int64_t>(channel.size() * 3 + 3 * sizeof(std::string));
  }
  return true;
}

std::string GuideMap::rebuild() {
  // An estimate: two braces, one comma per programme, and per channel twice the id plus 8 for
  // quotes, colon, brackets and comma; the string still grows if escapes need more.
  std::size_t capacity = 2 + programmeCount_;
  for (Channel& channel : channels_) {
    // A stable sort keeps document order among programmes with equal starts.
    std::stable_sort(channel.slots.begin(), channel.slots.end(),
                     [](const Slot& left, const Slot& right) { return left.start < right.start; });
    capacity += channel.id.size() * 2 + 8;
    for (const Slot& slot : channel.slots) capacity += slot.length;
  }
  std::string json;
  json.reserve(capacity);
  LargePages::prefer(json.data(), json.capacity());
  json.push_back('{');
  for (Channel& channel : channels_) {
    if (json.size() > 1) json.push_back(',');
    Utf8Text::appendJsonString(json, channel.id);
    json.append(":[");
    channel.valueStart = json.size() - 1;
    for (std::size_t index = 0; index < channel.slots.size(); ++index) {
      if (index > 0) json.push_back(',');
      json.append(text_, channel.slots[index].offset, channel.slots[index].length);
    }
    json.push_back(']');
    channel.valueEnd = json.size();
  }
  json.push_back('}');
  return json;
}

std::string GuideMap::indexText() const {
  std::string index;
  index.reserve(channels_.size() * 40 + 2);
  index.push_back('[');
  for (const Channel& channel : channels_) {
    if (index.size() > 1) index.push_back(',');
    index.push_back('[');
    Utf8Text::appendJsonString(index, channel.id);
    index.push_back(',');
    appendInteger(index, static_cast<std::int64_t>(channel.valueStart));
    index.push_back(',');
    appendInteger(index, static_cast<std::int64_t>(channel.valueEnd));
    index.push_back(']');
  }
  index.push_back(']');
  return index;
}

std::string GuideMap::toJson(std::string* index) {
  std::string json;
  if (inAnswerOrder_) {
    // With no programme at all the answer is "{}".
    if (openChannel_ != kNoChannel) {
      channels_[openChannel_].valueEnd = text_.size() + 1;
      text_.push_back(']');
    }
    text_.push_back('}');
    // Moves text_ out without a copy; it is reset to "{" below.
    json = std::move(text_);
  } else {
    json = rebuild();
  }
  // Written after either path, because valueStart and valueEnd now describe the returned text.
  if (index) *index = indexText();
  text_.assign("{");
  channels_.clear();
  bySpelling_.clear();
  byLowerId_.clear();
  lastIndex_ = kNoChannel;
  openChannel_ = kNoChannel;
  inAnswerOrder_ = true;
  programmeCount_ = 0;
  heldBytes_ = 0;
  return json;
}

}  // namespace tavio::guide
