/*
 * Makes test media on demand by running the ffmpeg program into one temporary folder shared by the
 * whole process. Each public method names its file and passes ffmpeg input arguments to make. make
 * adds quiet logging, overwrite and the output path, and skips the run when the file is already
 * there.
 */
#include "MediaFixtures.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <fstream>

namespace tavio::testsupport {
namespace {

QTemporaryDir& folder() {
  // Created on first use and removed with its contents when the process ends; every fixture path
  // lies inside it.
  static QTemporaryDir directory;
  return directory;
}

}  // namespace

std::string MediaFixtures::make(const std::string& name, const std::string& arguments) {
  const QString target = folder().filePath(QString::fromStdString(name));
  // An existing name is returned at once, so ffmpeg runs at most once per name in a run.
  if (QFile::exists(target)) return target.toStdString();
  QStringList parts = QProcess::splitCommand(QString::fromStdString(arguments));
  // Prepending in reverse gives "-v error -y <arguments> <target>": errors only, overwrite
  // allowed, and the output path last.
  parts.prepend(QStringLiteral("-y"));
  parts.prepend(QStringLiteral("error"));
  parts.prepend(QStringLiteral("-v"));
  parts.append(target);
  QProcess ffmpeg;
  // Relative inputs, such as the subtitle file written by fourTracks, resolve inside the fixture
  // folder.
  ffmpeg.setWorkingDirectory(folder().path());
  ffmpeg.start(QStringLiteral("ffmpeg"), parts);
  const bool finished = ffmpeg.waitForFinished(60000);
  // A nonzero exit, or no finish within 60 s, fails the current test with ffmpeg's error text, but
  // the path is still returned.
  EXPECT_TRUE(finished && ffmpeg.exitCode() == 0)
      << "ffmpeg failed for " << name << ": " << ffmpeg.readAllStandardError().toStdString();
  return target.toStdString();
}

std::string MediaFixtures::fourTracks() {
  // Written before make because ffmpeg reads it as its fourth input, by a path relative to the
  // working folder.
  std::ofstream(folder().filePath("subtitle.srt").toStdString())
      << "1\n00:00:00,000 --> 00:00:03,000\nHello\n";
  return make("four-tracks.mkv",
              "-f lavfi -i testsrc=size=320x180:rate=25:duration=3 "
              "-f lavfi -i sine=frequency=440:duration=3 -f lavfi -i sine=frequency=880:duration=3 "
              "-i subtitle.srt -map 0 -map 1 -map 2 -map 3 -c:v libx264 -preset ultrafast "
              "-pix_fmt yuv420p -c:a aac -c:s srt -metadata:s:a:0 language=eng "
              "-metadata:s:a:1 language=fre -metadata:s:s:0 language=eng");
}

std::string MediaFixtures::blueSecond() {
  return make("blue-second.mkv",
              "-f lavfi -i color=c=blue:size=320x180:rate=25:duration=1 -c:v libx264 "
              "-preset ultrafast -pix_fmt yuv420p");
}

std::string MediaFixtures::blueClip() {
  return make("blue-clip.mkv",
              "-f lavfi -i color=c=blue:size=320x180:rate=25:duration=3 -c:v libx264 "
              "-preset ultrafast -pix_fmt yuv420p");
}

std::string MediaFixtures::missing() {
  return folder().filePath(QStringLiteral("no-such-file.mkv")).toStdString();
}

}  // namespace tavio::testsupport
