#include "net/TextFetcher.h"

#include "net/CurlTransfer.h"
#include "net/WebAddress.h"

namespace tavio::net {

FetchedText TextFetcher::fetch(const std::string& address) {
  FetchedText answer;
  const auto checked = WebAddress::check(address);
  if (!checked) {
    answer.error = QStringLiteral("Invalid URL");
    return answer;
  }
  std::string body;
  CurlTransfer transfer(TransferSettings{});
  transfer.onBody([&body](const char* data, std::size_t size) {
    body.append(data, size);
    return true;
  });
  const int code = transfer.run(*checked);
  if (code != kCurlOk) {
    answer.error = QStringLiteral("Fetch failed (curl exit %1)").arg(code);
    return answer;
  }
  answer.ok = true;
  answer.text = QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()));
  return answer;
}

}  // namespace tavio::net
