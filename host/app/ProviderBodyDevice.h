#pragma once

#include <QIODevice>

#include <memory>

#include "net/ProviderStream.h"

namespace tavio::app {

// The body of a provider reply as the web engine reads it for a page: a sequential device over
// the reply's stream. The engine reads it on its own I/O thread; readyRead is raised on the GUI
// thread whenever bytes, the end or a failure arrive while the reader waits. The end of the body
// and a failed transfer both read as -1, which is how the engine learns that the response ended;
// atEnd() tells them apart, so a failure fails the page's request, never ends it short.
class ProviderBodyDevice : public QIODevice {
  Q_OBJECT
 public:
  // Past this many bytes a body's freed buffers are handed back to the system when it ends.
  static constexpr std::size_t kLargeBodyBytes = std::size_t{4} << 20;

  // GUI thread. Owned by the request job it answers.
  ProviderBodyDevice(std::shared_ptr<net::ProviderStream> stream, QObject* parent);
  ~ProviderBodyDevice() override;

  bool isSequential() const override { return true; }
  bool atEnd() const override;
  qint64 bytesAvailable() const override;
  // No length is announced: the body may still be arriving.
  qint64 size() const override { return 0; }
  // The reader went away: a transfer still running is cancelled.
  void close() override;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 maxSize) override;

 private:
  std::shared_ptr<net::ProviderStream> stream_;
};

}  // namespace tavio::app
