/*
 * Checks a call against its declaration by looking up each declared argument by name. A missing
 * argument is skipped if optional and refused otherwise, and a present one is matched against its
 * declared type. The first problem found, in declaration order, becomes the refusal text.
 */
#include "bridge/ArgumentReader.h"

#include <cmath>
#include <limits>

namespace tavio::bridge {

namespace {

// JSON has one number type, so integers are told apart by value: finite, whole and within the
// signed 64-bit range, so 3.0 passes while 3.5 and 1e19 fail.
bool isInteger(const QJsonValue& value) {
  if (!value.isDouble()) return false;
  const double number = value.toDouble();
  return std::isfinite(number) && std::trunc(number) == number &&
         number >= -9223372036854775808.0 && number < 9223372036854775808.0;
}

bool matches(const QJsonValue& value, ArgumentType type) {
  switch (type) {
    case ArgumentType::String:
      return value.isString();
    case ArgumentType::Number:
      return value.isDouble();
    case ArgumentType::Integer:
      return isInteger(value);
    // Also within the 32-bit range: 3000000000 passes as Integer but fails here.
    case ArgumentType::Integer32:
      return isInteger(value) && value.toDouble() >= std::numeric_limits<std::int32_t>::min() &&
             value.toDouble() <= std::numeric_limits<std::int32_t>::max();
    case ArgumentType::Bool:
      return value.isBool();
    case ArgumentType::Object:
      return value.isObject();
  }
  // Reached only for a value outside the enumeration.
  return false;
}

const char* describe(ArgumentType type) {
  switch (type) {
    case ArgumentType::String:
      return "a string";
    case ArgumentType::Number:
      return "a number";
    case ArgumentType::Integer:
      return "an integer";
    case ArgumentType::Integer32:
      return "a 32-bit integer";
    case ArgumentType::Bool:
      return "true or false";
    case ArgumentType::Object:
      return "an object";
  }
  return "?";
}

}  // namespace

std::optional<QString> ArgumentReader::check(const CommandDeclaration& command,
                                             const QJsonObject& args) {
  for (const ArgumentDeclaration& argument : command.arguments) {
    const QJsonValue value = args.value(argument.name);
    // An explicit null counts the same as leaving the argument out.
    const bool given = !value.isUndefined() && !value.isNull();
    if (!given) {
      if (argument.optional) continue;
      return QStringLiteral("command %1: missing required argument %2")
          .arg(command.name, argument.name);
    }
    if (!matches(value, argument.type)) {
      return QStringLiteral("command %1: argument %2 must be %3")
          .arg(command.name, argument.name, QString::fromLatin1(describe(argument.type)));
    }
  }
  return std::nullopt;
}

}  // namespace tavio::bridge
