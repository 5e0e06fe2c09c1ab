#pragma once

#include <expat.h>

#include <cstddef>
#include <cstdint>

namespace tavio::guide {

// A memory budget for one expat parser. Expat keeps an unfinished token whole in its buffer and
// one record per open element and per distinct name, so hostile input can make it grow without
// bound; with this budget it fails with "out of memory" instead.
class ParserMemory {
 public:
  explicit ParserMemory(std::int64_t limitBytes) : limitBytes_(limitBytes) {}
  ParserMemory(const ParserMemory&) = delete;
  ParserMemory& operator=(const ParserMemory&) = delete;

  // Allocation functions for XML_ParserCreate_MM. Expat's allocation functions take no context,
  // so they charge the budget made current on the calling thread by a Scope.
  static const XML_Memory_Handling_Suite* suite();

  // Makes this budget the current one on the calling thread while expat runs.
  class Scope {
   public:
    explicit Scope(ParserMemory& memory);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ParserMemory* previous_;
  };

  bool exhausted() const { return exhausted_; }
  std::int64_t limitBytes() const { return limitBytes_; }
  std::int64_t usedBytes() const { return usedBytes_; }

 private:
  static void* allocate(std::size_t size);
  static void* reallocate(void* pointer, std::size_t size);
  static void release(void* pointer);

  bool reserve(std::size_t bytes);
  void refund(std::size_t bytes) { usedBytes_ -= static_cast<std::int64_t>(bytes); }

  std::int64_t limitBytes_;
  std::int64_t usedBytes_ = 0;
  bool exhausted_ = false;
};

}  // namespace tavio::guide
