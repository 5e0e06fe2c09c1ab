/*
 * Runs one update attempt under a mutex. It checks the address and digest, clears earlier
 * leftovers and creates a private folder. The installer's size is probed, then it is downloaded
 * while a watcher reports its growth, hashed as it is written and compared with the digest.
 * Finally it is made runnable and handed to a detached script. Any failure after the folder exists
 * removes the folder and answers an error text; success sets handOverDone_ and calls handedOver_.
 */
#include "update/UpdateInstaller.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

#include <curl/curl.h>

#include <system_error>

#include "net/CurlTransfer.h"
#include "net/WebAddress.h"
#include "update/DownloadWatcher.h"
#include "update/InstallerDigest.h"
#include "update/InstallerSizeProbe.h"
#include "update/UpdateScript.h"

namespace tavio::update {

namespace {

// Reason texts from the system and from curl are in the local 8-bit encoding.
QString fromLocal(const std::string& text) { return QString::fromLocal8Bit(text); }

void removeFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

UpdateInstaller::UpdateInstaller(UpdateInstallerSettings settings, UpdateProgressSink progress,
                                 std::function<void()> handedOver)
    : settings_(std::move(settings)),
      progress_(std::move(progress)),
      handedOver_(std::move(handedOver)) {}

UpdateInstallerSettings UpdateInstaller::runningApplicationSettings() {
  UpdateInstallerSettings settings;
  std::error_code error;
  // On error temporary_directory_path answers an empty path, which then becomes temporaryRoot.
  settings.temporaryRoot = std::filesystem::temp_directory_path(error);
  if (QCoreApplication::instance()) {
    settings.executablePath =
        std::filesystem::path(QCoreApplication::applicationFilePath().toStdU16String());
  }
  return settings;
}

void UpdateInstaller::clearLeftovers() const {
  // Installers of earlier attempts (finished, failed or interrupted) are cleared; only the two
  // files this code writes are removed, so a folder holding anything else is left alone.
  std::error_code error;
  // A missing or unreadable temporary folder is not an error: there is simply nothing to clear.
  std::filesystem::directory_iterator entries(settings_.temporaryRoot, error);
  if (error) return;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(UpdateScript::kFolderPrefix)) continue;
    if (!UpdateScript::isOwnLeftover(entry.path())) continue;
    std::error_code ignored;
    std::filesystem::remove(entry.path() / UpdateScript::installerFileName(), ignored);
    std::filesystem::remove(entry.path() / UpdateScript::scriptFileName(), ignored);
    // Removing a folder this way succeeds only when it is empty, so the folder goes only when
    // those two files were all it held.
    std::filesystem::remove(entry.path(), ignored);
  }
}

std::optional<QString> UpdateInstaller::apply(const std::string& address,
                                              const std::string& sha256) {
  // Held for the whole download, so a second call waits and then either sees the hand-over or
  // starts afresh.
  std::lock_guard lock(mutex_);
  // An empty answer after a hand-over becomes a success in the command handler.
  if (handOverDone_) return std::nullopt;
  const auto checked = net::WebAddress::check(address);
  if (!checked) return QStringLiteral("Invalid update URL");
  const auto digest = InstallerDigest::normalise(sha256);
  if (!digest) return QStringLiteral("Download failed: no valid checksum");

  clearLeftovers();
  std::string reason;
  const auto folder = UpdateScript::createPrivateFolder(settings_.temporaryRoot, &reason);
  if (!folder)
    return QStringLiteral("Download failed: temporary folder: %1").arg(fromLocal(reason));
  auto answer = downloadVerifyAndHandOver(*checked, *digest, *folder);
  // An answer holds an error text; no answer means the script has started and the folder now
  // belongs to it.
  if (answer) {
    // Nothing unverified or half-written stays behind.
    removeFolder(*folder);
  } else {
    handOverDone_ = true;
    handedOver_();
  }
  return answer;
}

std::optional<QString> UpdateInstaller::downloadVerifyAndHandOver(
    const std::string& address, const std::string& digest, const std::filesystem::path& folder) {
  const std::filesystem::path installer = folder / UpdateScript::installerFileName();
  // Probed before the file is opened. Its 0 for an unknown size reaches every report of this
  // attempt as the total.
  const std::int64_t total = InstallerSizeProbe::totalBytes(address);
  progress_(UpdateProgress{0, total, UpdatePhase::Download});

  QCryptographicHash hash(QCryptographicHash::Sha256);
  QFile output(QString::fromStdU16String(installer.u16string()));
  // Starts as a write error so that a file that cannot be opened reports "Download failed" without
  // any transfer.
  int code = net::kCurlWriteError;
  std::string curlError;
  bool written = false;
  {
    DownloadWatcher watcher(installer, total, progress_);
    if (output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      net::TransferSettings settings;
      settings.timeoutSeconds = 0;  // an installer may take long on a slow line
      settings.maxBytes = 0;
      settings.failOnHttpError = true;
      settings.followRedirects = true;
      net::CurlTransfer transfer(settings);
      // Every chunk is hashed as it is written, so the digest covers exactly the bytes received.
      // The answer says whether the whole chunk reached the file.
      transfer.onBody([&hash, &output](const char* data, std::size_t size) {
        hash.addData(QByteArrayView(data, static_cast<qsizetype>(size)));
        return output.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
      });
      code = transfer.run(address, &curlError);
      // Flush and close errors both count, so a full disk that shows only when buffered data is
      // written still fails the attempt.
      written = output.flush();
      output.close();
      written = written && output.error() == QFileDevice::NoError;
    }
    // The watcher is joined before any check below, so no Download report can arrive after the
    // Install report.
    watcher.stop();
  }

  // Only this code gets its own message with curl's text; every other failure is the plain
  // "Download failed".
  if (code == CURLE_FAILED_INIT) {
    return QStringLiteral("curl unavailable: %1").arg(fromLocal(curlError));
  }
  std::error_code error;
  if (code != net::kCurlOk || !written || !std::filesystem::is_regular_file(installer, error)) {
    return QStringLiteral("Download failed");
  }
  // toHex yields lower case, the same form normalise gives the expected digest.
  if (hash.result().toHex().toStdString() != digest) {
    return QStringLiteral("Download failed: checksum mismatch");
  }
  // Install is reported with downloaded equal to total, which is 0 of 0 when the size was unknown.
  progress_(UpdateProgress{total, total, UpdatePhase::Install});

  if (const auto failure = UpdateScript::makeRunnable(installer)) {
    return QStringLiteral("launch updater: %1").arg(fromLocal(*failure));
  }
  const std::filesystem::path script = folder / UpdateScript::scriptFileName();
  QFile scriptFile(QString::fromStdU16String(script.u16string()));
  const std::string text = UpdateScript::text(installer, settings_.executablePath);
  // A failed open, a short write or a failed flush all answer the file's own error text.
  if (!scriptFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      scriptFile.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !scriptFile.flush()) {
    return QStringLiteral("write script: %1").arg(scriptFile.errorString());
  }
  scriptFile.close();
  // The installer and script stay in the folder, because the script runs them after this process
  // ends.
  if (const auto failure = UpdateScript::launchDetached(script)) {
    return QStringLiteral("launch updater: %1").arg(fromLocal(*failure));
  }
  return std::nullopt;
}

}  // namespace tavio::update
