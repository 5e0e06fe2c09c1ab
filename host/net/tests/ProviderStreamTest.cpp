#include "net/ProviderStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavio::net {
namespace {

// Bytes whose every position differs from its neighbours, so a lost, doubled or reordered piece
// shows.
std::string patterned(std::size_t size, std::size_t start) {
  std::string bytes(size, '\0');
  for (std::size_t index = 0; index < size; ++index) {
    bytes[index] = static_cast<char>((start + index) * 131 % 251);
  }
  return bytes;
}

TEST(ProviderStreamTest, PiecesOfAnySizeReadBackInOrderAcrossChunksAndPauseAtTheHighWater) {
  auto stream = std::make_shared<ProviderStream>();
  TransferCallbacks callbacks =
      stream->callbacks([](ProviderHead) {}, [](QString) { FAIL() << "no failure expected"; });
  callbacks.response(200, "text/plain");
  constexpr std::size_t chunk = ProviderStream::kChunkBytes;
  // Pieces smaller than, equal to and larger than a chunk, with reads of other sizes between
  // them: a read may empty the chunk that is still filling, and read chunks are used again.
  const std::vector<std::pair<std::size_t, std::size_t>> piecesAndReads = {
      {1, 0},
      {7, 8},
      {chunk - 8, 5},
      {chunk, chunk + 3},
      {chunk + 3, 1},
      {100'000, 4096},
      {3 * chunk + 1, 0},
      {chunk / 2, 10 * chunk},
      {17, 64},
      {2 * chunk, 7},
      {5, 1},
  };
  std::string sent;
  std::string read;
  std::vector<char> buffer(10 * chunk);
  for (const auto& [piece, reading] : piecesAndReads) {
    const std::string bytes = patterned(piece, sent.size());
    ASSERT_EQ(callbacks.body(bytes.data(), bytes.size()), BodyVerdict::Continue);
    sent += bytes;
    const std::int64_t got = stream->read(buffer.data(), static_cast<std::int64_t>(reading));
    ASSERT_GE(got, 0);
    read.append(buffer.data(), static_cast<std::size_t>(got));
    EXPECT_EQ(stream->bytesAvailable(), static_cast<std::int64_t>(sent.size() - read.size()));
  }
  // Past the high water the bytes are refused (offered again after the resume), not taken.
  std::size_t offered = 0;
  for (BodyVerdict verdict = BodyVerdict::Continue; verdict == BodyVerdict::Continue;) {
    const std::string bytes = patterned(chunk, sent.size());
    verdict = callbacks.body(bytes.data(), bytes.size());
    if (verdict == BodyVerdict::Continue) sent += bytes;
    ASSERT_LT(++offered, 100u);
  }
  EXPECT_LE(stream->bytesAvailable(),
            static_cast<std::int64_t>(ProviderStream::kHighWaterBytes + chunk));
  callbacks.done(kCurlOk, "");
  for (;;) {
    const std::int64_t got = stream->read(buffer.data(), 4099);
    ASSERT_GE(got, 0);
    if (got == 0) break;
    read.append(buffer.data(), static_cast<std::size_t>(got));
  }
  EXPECT_TRUE(stream->atEnd());
  EXPECT_EQ(read.size(), sent.size());
  EXPECT_TRUE(read == sent) << "the body came out changed";
}

}  // namespace
}  // namespace tavio::net
