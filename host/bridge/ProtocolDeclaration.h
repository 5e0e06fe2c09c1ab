#pragma once

#include <QJsonObject>
#include <QString>

#include <map>
#include <vector>

namespace tavio::bridge {

// An Object argument is any JSON object; the handler checks its fields.
enum class ArgumentType { String, Number, Integer, Integer32, Bool, Object };

struct ArgumentDeclaration {
  QString name;
  ArgumentType type = ArgumentType::String;
  bool optional = false;  // absent or null reads as "not given"
};

// Where a command's handler runs: on the GUI thread (quick commands, window and engine
// commands) or on the worker pool (transfers), answering when it ends.
enum class CommandThread { Gui, Pool };

struct CommandDeclaration {
  QString name;
  std::vector<ArgumentDeclaration> arguments;
  CommandThread thread = CommandThread::Gui;
};

// What a page event carries: nothing (JSON null), or one JSON object.
enum class PagePayload { None, Object };

struct PageEventDeclaration {
  QString name;
  PagePayload payload = PagePayload::None;
};

// The command and event declaration compiled into the host from protocol/protocol.json (the
// same file the pages' typed client is generated from).
class ProtocolDeclaration {
 public:
  // Any thread after first use; the table is parsed once and never changes.
  static const ProtocolDeclaration& instance();

  // Builds a declaration from JSON text (tests use their own tables).
  static ProtocolDeclaration fromJson(const QByteArray& json);

  const CommandDeclaration* command(const QString& name) const;
  const std::map<QString, CommandDeclaration>& commands() const { return commands_; }

  // The events pages may send each other through the host; null for any other name.
  const PageEventDeclaration* pageEvent(const QString& name) const;

 private:
  std::map<QString, CommandDeclaration> commands_;
  std::map<QString, PageEventDeclaration> pageEvents_;
};

}  // namespace tavio::bridge
