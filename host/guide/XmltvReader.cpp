#include "guide/XmltvReader.h"

#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

#include "guide/GuideMap.h"
#include "guide/Utf8Text.h"
#include "guide/XmltvTime.h"

namespace tavio::guide {

namespace {

constexpr std::size_t kDescriptionScalarValues = 300;
constexpr std::size_t kTitleScalarValues = 300;
// A title or description run longer than this is shortened while it is read, so one endless
// text cannot grow without bound; the kept part stays exact (see compactText).
constexpr std::size_t kTextCompactBytes = 8192;
// Channel ids are short names ("bbc1.uk"); a programme whose id is longer than this is not one a
// playlist can refer to, and is left out rather than kept at any size.
constexpr std::size_t kMaxChannelIdBytes = 1024;

// Guides written on Windows often declare this code page; expat knows only UTF-8, UTF-16,
// ISO-8859-1 and US-ASCII by itself. Bytes 0x80..0x9F differ from ISO-8859-1.
constexpr int kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool equalsIgnoringAsciiCase(const char* left, const char* right) {
  for (; *left && *right; ++left, ++right) {
    const char a = (*left >= 'A' && *left <= 'Z') ? static_cast<char>(*left + 32) : *left;
    if (a != *right) return false;
  }
  return *left == *right;
}

// Handlers run inside expat's C code: no exception may cross it. The first one is kept, the
// parser stopped, and the exception thrown again once expat has returned.
thread_local std::exception_ptr pendingException;

template <typename Work>
void guarded(XML_Parser parser, Work&& work) {
  try {
    work();
  } catch (...) {
    if (!pendingException) pendingException = std::current_exception();
    XML_StopParser(parser, XML_FALSE);
  }
}

}  // namespace

XmltvReader::XmltvReader(GuideWindow window, GuideMap& map, std::int64_t parserMemoryLimitBytes)
    : window_(window), map_(map), memory_(parserMemoryLimitBytes) {
  ParserMemory::Scope scope(memory_);
  parser_ = XML_ParserCreate_MM(nullptr, ParserMemory::suite(), nullptr);
  if (!parser_) throw std::runtime_error("cannot create the XML reader");
  XML_SetUserData(parser_, this);
  // No parameter entity and no external subset is ever read. Treating the document as if it
  // had an external subset makes expat report undefined entity references (common in guides,
  // e.g. &nbsp;) to onSkippedEntity instead of failing the whole document.
  XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_UseForeignDTD(parser_, XML_TRUE);
  XML_SetEntityDeclHandler(parser_, &XmltvReader::onEntityDeclaration);
  XML_SetSkippedEntityHandler(parser_, &XmltvReader::onSkippedEntity);
  XML_SetUnknownEncodingHandler(parser_, &XmltvReader::onUnknownEncoding, nullptr);
  XML_SetElementHandler(parser_, &XmltvReader::onStart, &XmltvReader::onEnd);
  XML_SetCommentHandler(parser_, &XmltvReader::onComment);
  XML_SetProcessingInstructionHandler(parser_, &XmltvReader::onMarkup);
  XML_SetCdataSectionHandler(parser_, &XmltvReader::onCdataStart, &XmltvReader::onCdataEnd);
}

XmltvReader::~XmltvReader() {
  ParserMemory::Scope scope(memory_);
  XML_ParserFree(parser_);
}

bool XmltvReader::feed(const char* data, std::size_t size) {
  if (!error_.empty()) return false;
  if (!deferring()) return parse(data, size);
  deferred_.append(data, size);
  return parseDeferredWhenDue();
}

char* XmltvReader::buffer(std::size_t size) {
  if (!error_.empty()) return nullptr;
  if (deferring()) {
    bufferedAt_ = deferred_.size();
    deferred_.resize(bufferedAt_ + size);
    return deferred_.data() + bufferedAt_;
  }
  ParserMemory::Scope scope(memory_);
  auto* space = static_cast<char*>(XML_GetBuffer(parser_, static_cast<int>(size)));
  if (!space) check(XML_STATUS_ERROR);
  return space;
}

bool XmltvReader::parseBuffered(std::size_t filled) {
  if (!error_.empty()) return false;
  if (deferring()) {
    deferred_.resize(bufferedAt_ + filled);
    return parseDeferredWhenDue();
  }
  bool parsed;
  {
    ParserMemory::Scope scope(memory_);
    parsed = check(XML_ParseBuffer(parser_, static_cast<int>(filled), XML_FALSE));
  }
  noteParsed(filled);
  return parsed;
}

bool XmltvReader::finish() {
  if (!error_.empty()) return false;
  if (!deferred_.empty() && !parseDeferred()) return false;
  ParserMemory::Scope scope(memory_);
  return check(XML_Parse(parser_, "", 0, XML_TRUE));
}

bool XmltvReader::parse(const char* data, std::size_t size) {
  bool parsed;
  {
    ParserMemory::Scope scope(memory_);
    parsed = check(XML_Parse(parser_, data, static_cast<int>(size), XML_FALSE));
  }
  noteParsed(size);
  return parsed;
}

void XmltvReader::noteParsed(std::size_t size) {
  fedBytes_ += static_cast<std::int64_t>(size);
  // Outside a handler the current index is where the unfinished token begins.
  const XML_Index parsedUpTo = XML_GetCurrentByteIndex(parser_);
  heldBytes_ = parsedUpTo < 0 ? 0 : fedBytes_ - parsedUpTo;
  // Room for what may wait, taken once rather than grown step by step.
  if (deferring()) deferred_.reserve(static_cast<std::size_t>(heldBytes_ + kDeferAboveBytes));
}

bool XmltvReader::parseDeferredWhenDue() {
  return static_cast<std::int64_t>(deferred_.size()) < heldBytes_ || parseDeferred();
}

bool XmltvReader::parseDeferred() {
  std::string waiting;
  waiting.swap(deferred_);
  return parse(waiting.data(), waiting.size());
}

bool XmltvReader::check(XML_Status status) {
  if (pendingException) {
    std::exception_ptr failure = std::exchange(pendingException, nullptr);
    error_ = "XML parse error: reader failed";
    std::rethrow_exception(failure);
  }
  if (status != XML_STATUS_ERROR) return true;
  const XML_Error code = XML_GetErrorCode(parser_);
  if (code == XML_ERROR_ABORTED && !refusal_.empty()) {
    error_ = refusal_;
  } else if (code == XML_ERROR_NO_MEMORY && memory_.exhausted()) {
    error_ = "XML parse error: the document needs more than " +
             std::to_string(memory_.limitBytes() >> 20) + " MiB of reader memory";
  } else {
    error_ = std::string("XML parse error: ") + XML_ErrorString(code) + " at line " +
             std::to_string(XML_GetCurrentLineNumber(parser_)) + ", column " +
             std::to_string(XML_GetCurrentColumnNumber(parser_) + 1);
  }
  return false;
}

void XmltvReader::onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
  auto* reader = static_cast<XmltvReader*>(self);
  guarded(reader->parser_, [&] { reader->startElement(name, attributes); });
}

void XmltvReader::onEnd(void* self, const XML_Char* name) {
  auto* reader = static_cast<XmltvReader*>(self);
  guarded(reader->parser_, [&] { reader->endElement(name); });
}

void XmltvReader::onText(void* self, const XML_Char* text, int length) {
  auto* reader = static_cast<XmltvReader*>(self);
  if (!reader->collecting_) return;
  guarded(reader->parser_, [&] {
    reader->text_.append(text, static_cast<std::size_t>(length));
    reader->textPending_ = true;
    if (reader->text_.size() > kTextCompactBytes) reader->compactText();
  });
}

void XmltvReader::onMarkup(void* self, const XML_Char*, const XML_Char*) {
  auto* reader = static_cast<XmltvReader*>(self);
  guarded(reader->parser_, [&] { reader->flushText(); });
}

void XmltvReader::onComment(void* self, const XML_Char*) {
  auto* reader = static_cast<XmltvReader*>(self);
  guarded(reader->parser_, [&] { reader->flushText(); });
}

void XmltvReader::onCdataStart(void* self) {
  // CDATA sections are not text of the programme; they also end the text before them.
  auto* reader = static_cast<XmltvReader*>(self);
  guarded(reader->parser_, [&] {
    reader->flushText();
    reader->inCdata_ = true;
    reader->updateCollecting();
  });
}

void XmltvReader::onCdataEnd(void* self) {
  auto* reader = static_cast<XmltvReader*>(self);
  reader->inCdata_ = false;
  reader->updateCollecting();
}

void XmltvReader::onSkippedEntity(void* self, const XML_Char*, int) {
  // A reference to an entity the document never defined: the text holding it cannot be decoded
  // and is ignored as a whole.
  auto* reader = static_cast<XmltvReader*>(self);
  if (!reader->collecting_) return;
  reader->textPending_ = true;
  reader->textUnreadable_ = true;
}

void XmltvReader::onEntityDeclaration(void* self, const XML_Char*, int, const XML_Char*, int,
                                      const XML_Char*, const XML_Char*, const XML_Char*,
                                      const XML_Char*) {
  // Declared entities are how "billion laughs" documents expand a few bytes into gigabytes;
  // guides have no use for them.
  auto* reader = static_cast<XmltvReader*>(self);
  guarded(reader->parser_, [&] {
    reader->refusal_ = "XML parse error: entity declarations are not allowed";
    XML_StopParser(reader->parser_, XML_FALSE);
  });
}

int XmltvReader::onUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  if (!equalsIgnoringAsciiCase(name, "windows-1252") && !equalsIgnoringAsciiCase(name, "cp1252")) {
    return XML_STATUS_ERROR;
  }
  for (int byte = 0; byte < 256; ++byte) info->map[byte] = byte;
  for (int byte = 0x80; byte < 0xA0; ++byte) info->map[byte] = kWindows1252High[byte - 0x80];
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

bool XmltvReader::isEmptyElementTag() const {
  // Expat reports <a/> as a start and an end; only the tag's own bytes tell it apart. The byte
  // before the closing '>' is '/' exactly for an empty-element tag (zero bytes are stepped over
  // for UTF-16 input).
  int offset = 0;
  int size = 0;
  const char* context = XML_GetInputContext(parser_, &offset, &size);
  const int count = XML_GetCurrentByteCount(parser_);
  if (!context || count < 2 || offset < 0 || offset + count > size) return false;
  const char* first = context + offset;
  const char* at = first + count - 1;
  while (at > first && *at == '\0') --at;
  if (*at != '>' || at == first) return false;
  --at;
  while (at > first && *at == '\0') --at;
  return *at == '/';
}

void XmltvReader::startElement(const XML_Char* name, const XML_Char** attributes) {
  flushText();
  // Most elements are none of the three: the first letter settles it.
  if (name[0] != 'p' && name[0] != 't' && name[0] != 'd') return;
  if (std::strcmp(name, "programme") == 0) {
    std::string_view channel;
    std::int64_t start = 0;
    std::int64_t stop = 0;
    for (const XML_Char** attribute = attributes; *attribute; attribute += 2) {
      const XML_Char* attributeName = attribute[0];
      if (std::strcmp(attributeName, "start") == 0) {
        start = XmltvTime::parse(attribute[1]);
      } else if (std::strcmp(attributeName, "stop") == 0) {
        stop = XmltvTime::parse(attribute[1]);
      } else if (std::strcmp(attributeName, "channel") == 0) {
        channel = attribute[1];
      }
    }
    if (isEmptyElementTag()) {
      // <programme .../> is added at once; the programme being read, if any, is untouched.
      addProgramme(channel, start, stop, {}, {});
      ignoreNextEnd_ = true;
      return;
    }
    inProgramme_ = true;
    channel_.assign(channel);
    start_ = start;
    stop_ = stop;
    programmeIncluded_ =
        !channel.empty() && channel.size() <= kMaxChannelIdBytes && window_.includes(start, stop);
    title_.clear();
    description_.clear();
    target_ = TextTarget::None;
    updateCollecting();
    return;
  }
  const bool isTitle = std::strcmp(name, "title") == 0;
  if (!isTitle && std::strcmp(name, "desc") != 0) return;
  if (isEmptyElementTag()) {
    ignoreNextEnd_ = true;  // <title/> holds no text and does not change where text goes
    return;
  }
  if (!inProgramme_) return;
  target_ = isTitle ? TextTarget::Title : TextTarget::Description;
  updateCollecting();
}

void XmltvReader::endElement(const XML_Char* name) {
  flushText();
  if (ignoreNextEnd_) {
    ignoreNextEnd_ = false;
    return;
  }
  if (name[0] != 'p' && name[0] != 't' && name[0] != 'd') return;
  if (std::strcmp(name, "title") == 0 || std::strcmp(name, "desc") == 0) {
    target_ = TextTarget::None;
    updateCollecting();
  } else if (std::strcmp(name, "programme") == 0 && inProgramme_) {
    if (programmeIncluded_) addProgramme(channel_, start_, stop_, title_, description_);
    inProgramme_ = false;
    updateCollecting();
  }
}

void XmltvReader::addProgramme(std::string_view channel, std::int64_t start, std::int64_t stop,
                               std::string_view title, std::string_view description) {
  if (channel.empty() || channel.size() > kMaxChannelIdBytes || !window_.includes(start, stop)) {
    return;
  }
  if (!map_.add(channel, start, stop, title, description)) {
    refusal_ = "guide too large: the programmes of the window need more than " +
               std::to_string(map_.maxBytes() >> 20) + " MiB";
    XML_StopParser(parser_, XML_FALSE);
  }
}

void XmltvReader::updateCollecting() {
  const bool collecting = inProgramme_ && programmeIncluded_ && !inCdata_ &&
                          ((target_ == TextTarget::Title && title_.empty()) ||
                           (target_ == TextTarget::Description && description_.empty()));
  if (collecting == collecting_) return;
  collecting_ = collecting;
  // Without a handler expat skips character data altogether; most of a guide is text nobody
  // reads (other channels' programmes, the days outside the window).
  XML_SetCharacterDataHandler(parser_, collecting ? &XmltvReader::onText : nullptr);
}

void XmltvReader::compactText() {
  // Only the first 300 characters after leading white space can ever be kept. What follows
  // matters only through whether it holds anything but white space (then the cut part keeps
  // its own trailing blanks); one stand-in character records that.
  const std::string_view text = Utf8Text::trimStart(text_);
  const std::string_view kept = Utf8Text::prefix(
      text, target_ == TextTarget::Title ? kTitleScalarValues : kDescriptionScalarValues);
  const bool moreFollows = Utf8Text::hasNonWhiteSpace(text.substr(kept.size()));
  std::string compacted(kept);
  if (moreFollows) compacted.push_back('.');
  text_ = std::move(compacted);
}

void XmltvReader::flushText() {
  if (!textPending_) return;
  if (!textUnreadable_) {
    const std::string_view text = Utf8Text::trim(text_);
    if (!text.empty()) {
      if (target_ == TextTarget::Title && title_.empty()) {
        title_.assign(Utf8Text::prefix(text, kTitleScalarValues));
      } else if (target_ == TextTarget::Description && description_.empty()) {
        description_.assign(Utf8Text::prefix(text, kDescriptionScalarValues));
      }
    }
  }
  text_.clear();
  textPending_ = false;
  textUnreadable_ = false;
  updateCollecting();
}

}  // namespace tavio::guide
