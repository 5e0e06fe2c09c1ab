/*
 * Parses the command and page-event table from JSON text into two maps keyed by name, and serves
 * one process-wide copy read from the Qt resource file. fromJson fills pageEvents_ and commands_.
 * instance() builds its copy on first use. command() and pageEvent() answer lookups with a pointer
 * into those maps, or null. Only an unknown argument type or a resource that will not open throws;
 * other malformed input yields empty or defaulted entries.
 */
#include "bridge/ProtocolDeclaration.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

namespace tavio::bridge {

namespace {

// Maps each type word to ArgumentType. Any other word throws, so a table with an unknown type
// never loads; an absent type reads as empty text and counts as unknown.
ArgumentType parseType(const QString& text) {
  if (text == "string") return ArgumentType::String;
  if (text == "number") return ArgumentType::Number;
  if (text == "integer") return ArgumentType::Integer;
  if (text == "int32") return ArgumentType::Integer32;
  if (text == "bool") return ArgumentType::Bool;
  if (text == "object") return ArgumentType::Object;
  throw std::runtime_error("protocol: unknown argument type " + text.toStdString());
}

}  // namespace

ProtocolDeclaration ProtocolDeclaration::fromJson(const QByteArray& json) {
  ProtocolDeclaration declaration;
  // Text that is not a JSON object, including an array or broken JSON, yields an empty object
  // here, so the result then has no commands and no events.
  const QJsonObject root = QJsonDocument::fromJson(json).object();
  for (const QJsonValue& entry : root.value("pageEvents").toArray()) {
    const QJsonObject object = entry.toObject();
    const QString name = object.value("name").toString();
    // Payload shapes are TypeScript type texts: "null", or an object type "{ … }".
    const PagePayload payload = object.value("payload").toString().trimmed().startsWith('{')
                                    ? PagePayload::Object
                                    : PagePayload::None;
    // A later entry with the same name replaces the earlier one; the same holds for commands.
    declaration.pageEvents_[name] = PageEventDeclaration{name, payload};
  }
  const QJsonArray commands = root.value("commands").toArray();
  for (const QJsonValue& entry : commands) {
    const QJsonObject object = entry.toObject();
    CommandDeclaration command;
    command.name = object.value("name").toString();
    // Any value other than "pool", including an absent one, means the GUI thread.
    command.thread =
        object.value("thread").toString() == "pool" ? CommandThread::Pool : CommandThread::Gui;
    for (const QJsonValue& argument : object.value("args").toArray()) {
      const QJsonObject argumentObject = argument.toObject();
      // Arguments keep the order of the array. "optional" reads false when it is absent or not a
      // bool.
      command.arguments.push_back(
          ArgumentDeclaration{argumentObject.value("name").toString(),
                              parseType(argumentObject.value("type").toString()),
                              argumentObject.value("optional").toBool(false)});
    }
    declaration.commands_[command.name] = std::move(command);
  }
  return declaration;
}

const ProtocolDeclaration& ProtocolDeclaration::instance() {
  // The lambda runs once, on the first call, and C++ makes that initialisation thread-safe. If it
  // throws, the next call tries again.
  static const ProtocolDeclaration declaration = [] {
    QFile file(":/protocol/protocol.json");
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("protocol.json missing");
    return fromJson(file.readAll());
  }();
  return declaration;
}

const PageEventDeclaration* ProtocolDeclaration::pageEvent(const QString& name) const {
  const auto found = pageEvents_.find(name);
  // The pointer lives as long as the declaration; for instance() that is until the program exits.
  return found == pageEvents_.end() ? nullptr : &found->second;
}

const CommandDeclaration* ProtocolDeclaration::command(const QString& name) const {
  const auto found = commands_.find(name);
  return found == commands_.end() ? nullptr : &found->second;
}

}  // namespace tavio::bridge
