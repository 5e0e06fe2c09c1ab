#include "app/ProviderBodyDevice.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "platform/Platform.h"

namespace tavio::app {

ProviderBodyDevice::ProviderBodyDevice(std::shared_ptr<net::ProviderStream> stream, QObject* parent)
    : QIODevice(parent), stream_(std::move(stream)) {
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  QPointer<ProviderBodyDevice> device(this);
  stream_->onWake([device] {
    // Runs on the transfer thread: the signal is raised on the GUI thread, where the device
    // lives and dies.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [device] {
          if (device) emit device->readyRead();
        },
        Qt::QueuedConnection);
  });
}

ProviderBodyDevice::~ProviderBodyDevice() {
  stream_->closeReader();
  const bool large = stream_->bytesRead() >= kLargeBodyBytes;
  stream_.reset();
  // The body's buffers, here and in the web engine, are freed by now or soon after.
  if (large && QCoreApplication::instance() != nullptr) {
    QTimer::singleShot(0, QCoreApplication::instance(), [] { platform::returnFreedMemory(); });
  }
}

bool ProviderBodyDevice::atEnd() const { return stream_->atEnd(); }

qint64 ProviderBodyDevice::bytesAvailable() const {
  return stream_->bytesAvailable() + QIODevice::bytesAvailable();
}

void ProviderBodyDevice::close() {
  stream_->closeReader();
  QIODevice::close();
}

qint64 ProviderBodyDevice::readData(char* data, qint64 maxSize) {
  const qint64 count = stream_->read(data, maxSize);
  // The web engine ends a response when a read answers -1, whatever atEnd() says; 0 only makes
  // it wait for readyRead. So the end of a complete body reads as -1, like a closed socket.
  if (count == 0 && stream_->atEnd()) return -1;
  return count;
}

qint64 ProviderBodyDevice::writeData(const char*, qint64) { return -1; }

}  // namespace tavio::app
