#pragma once

#include <expat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "guide/GuideSettings.h"
#include "guide/ParserMemory.h"

namespace tavio::guide {

class GuideMap;

// Reads an XMLTV document as a stream of XML events and adds the programmes that overlap the
// window to a GuideMap. Nothing of the document is kept but the programme being read.
//
// Entity declarations are refused, no external entity or DTD is ever read, and a reference to an
// entity the document does not define makes that one text unreadable (it is ignored) rather than
// failing the whole guide.
class XmltvReader {
 public:
  // `map` must outlive the reader. All calls on one thread.
  XmltvReader(GuideWindow window, GuideMap& map, std::int64_t parserMemoryLimitBytes);
  ~XmltvReader();
  XmltvReader(const XmltvReader&) = delete;
  XmltvReader& operator=(const XmltvReader&) = delete;

  // Reads the next bytes of the document. Answers false once the document has failed.
  bool feed(const char* data, std::size_t size);

  // The same without a copy: fill `buffer(size)` with up to size bytes, then parseBuffered.
  char* buffer(std::size_t size);
  bool parseBuffered(std::size_t filled);

  // The end of the document: answers false when it is incomplete or was already failed.
  bool finish();

  // "XML parse error: <reason>" once a call answered false.
  const std::string& error() const { return error_; }

 private:
  enum class TextTarget { None, Title, Description };

  static void onStart(void* self, const XML_Char* name, const XML_Char** attributes);
  static void onEnd(void* self, const XML_Char* name);
  static void onText(void* self, const XML_Char* text, int length);
  static void onMarkup(void* self, const XML_Char*, const XML_Char*);
  static void onComment(void* self, const XML_Char*);
  static void onCdataStart(void* self);
  static void onCdataEnd(void* self);
  static void onSkippedEntity(void* self, const XML_Char* name, int isParameterEntity);
  static void onEntityDeclaration(void* self, const XML_Char* name, int isParameterEntity,
                                  const XML_Char* value, int valueLength, const XML_Char* base,
                                  const XML_Char* systemId, const XML_Char* publicId,
                                  const XML_Char* notationName);
  static int onUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info);

  void startElement(const XML_Char* name, const XML_Char** attributes);
  void endElement(const XML_Char* name);
  void flushText();
  void compactText();
  void updateCollecting();
  bool isEmptyElementTag() const;
  bool check(XML_Status status);
  bool parse(const char* data, std::size_t size);
  bool parseDeferred();
  bool parseDeferredWhenDue();  // once the waiting bytes match what expat holds
  void noteParsed(std::size_t size);
  bool deferring() const { return heldBytes_ > kDeferAboveBytes; }
  void addProgramme(std::string_view channel, std::int64_t start, std::int64_t stop,
                    std::string_view title, std::string_view description);

  GuideWindow window_;
  GuideMap& map_;
  ParserMemory memory_;  // declared before the parser: expat frees into it
  XML_Parser parser_ = nullptr;
  std::string error_;
  std::string refusal_;  // the whole error text, set by a handler that stopped the parser

  // Expat before 2.6 scans an unfinished token again from its start whenever bytes are added,
  // so a token that never ends (a comment, an attribute value) costs time quadratic in its
  // length. Once expat holds more than this much unfinished input, new bytes wait in
  // `deferred_` until they at least match it, which keeps the scanning linear; they never exceed
  // what expat already holds, so memory stays within twice the reader's budget.
  static constexpr std::int64_t kDeferAboveBytes = std::int64_t{1} << 20;
  std::int64_t fedBytes_ = 0;   // bytes handed to expat so far
  std::int64_t heldBytes_ = 0;  // of them, the ones expat keeps unparsed
  std::string deferred_;
  std::size_t bufferedAt_ = 0;  // where buffer() handed out space in deferred_

  // The programme being read.
  bool inProgramme_ = false;
  bool programmeIncluded_ = false;
  std::string channel_;
  std::int64_t start_ = 0;
  std::int64_t stop_ = 0;
  std::string title_;
  std::string description_;
  TextTarget target_ = TextTarget::None;

  // One run of character data between two pieces of markup.
  bool collecting_ = false;
  bool inCdata_ = false;
  bool ignoreNextEnd_ = false;
  bool textPending_ = false;
  bool textUnreadable_ = false;
  std::string text_;
};

}  // namespace tavio::guide
