// The floor for guide conversion: inflate a .gz (or read a plain file) and run expat over it,
// counting <programme> elements and doing nothing else.
#include <expat.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kChunkBytes = 256 << 10;

void countProgramme(void* count, const XML_Char* name, const XML_Char**) {
  if (std::strcmp(name, "programme") == 0) ++*static_cast<long*>(count);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: guide-expat-floor FILE(.gz)\n");
    return 2;
  }
  gzFile input = gzopen(argv[1], "rb");  // reads plain files unchanged
  if (!input) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  gzbuffer(input, 256 << 10);
  long count = 0;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &count);
  XML_SetStartElementHandler(parser, &countProgramme);
  for (;;) {
    void* buffer = XML_GetBuffer(parser, kChunkBytes);
    const int read = gzread(input, buffer, kChunkBytes);
    if (read < 0) {
      std::fprintf(stderr, "gunzip failed\n");
      return 1;
    }
    if (XML_ParseBuffer(parser, read, read == 0) == XML_STATUS_ERROR) {
      std::fprintf(stderr, "XML parse error: %s\n", XML_ErrorString(XML_GetErrorCode(parser)));
      return 1;
    }
    if (read == 0) break;
  }
  std::printf("%ld\n", count);
  XML_ParserFree(parser);
  gzclose(input);
  return 0;
}
