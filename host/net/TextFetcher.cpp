/*
 * Downloads a document whole into memory on the transfer engine and hands back its bytes or an
 * error text; fetch() wraps the callback form in a promise so a worker thread can wait for the
 * answer.
 */
#include "net/TextFetcher.h"

#include <future>
#include <memory>

#include "net/WebAddress.h"

namespace tavio::net {

FetchedText FetchedBytes::decode() const {
  FetchedText answer;
  answer.ok = ok;
  answer.error = error;
  if (ok) answer.text = QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()));
  return answer;
}

TransferId TextFetcher::start(TransferEngine& engine, const std::string& address,
                              std::function<void(FetchedBytes)> done) {
  const auto checked = WebAddress::check(address);
  if (!checked) {
    done(FetchedBytes{false, {}, QStringLiteral("Invalid URL")});
    return 0;
  }
  // The body is shared by both callbacks, so bytes appended on each call are there when done()
  // moves them out.
  auto body = std::make_shared<std::string>();
  TransferCallbacks callbacks;
  callbacks.body = [body](const char* data, std::size_t size) {
    body->append(data, size);
    return BodyVerdict::Continue;
  };
  callbacks.done = [body, done = std::move(done)](int code, const std::string&) {
    if (code != kCurlOk) {
      done(FetchedBytes{false, {}, QStringLiteral("Fetch failed (curl exit %1)").arg(code)});
      return;
    }
    done(FetchedBytes{true, std::move(*body), {}});
  };
  return engine.start(*checked, TransferSettings{}, std::move(callbacks));
}

FetchedText TextFetcher::fetch(TransferEngine& engine, const std::string& address) {
  auto answer = std::make_shared<std::promise<FetchedBytes>>();
  std::future<FetchedBytes> result = answer->get_future();
  // The promise sits in a shared_ptr because std::function needs a copyable callable.
  start(engine, address, [answer](FetchedBytes bytes) { answer->set_value(std::move(bytes)); });
  return result.get().decode();
}

}  // namespace tavio::net
