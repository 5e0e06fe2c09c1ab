/*
 * Registers the mpv_* bridge commands on a CommandDispatcher. Each handler is a lambda holding its
 * own copy of the shared MpvState pointer, so the state stays alive as long as any handler does.
 * The two load commands check the address with StreamAddressPolicy and then the options with
 * StreamOptions before touching the state, and return the first refusal as a failure. The rest
 * pass their arguments straight to MpvState and return its answer or a plain success.
 */
#include "media/MpvCommands.h"

#include <QJsonObject>

#include "bridge/CommandDispatcher.h"
#include "media/MpvState.h"
#include "media/StreamAddressPolicy.h"
#include "media/StreamOptions.h"

namespace tavio::media {

void registerMpvCommands(bridge::CommandDispatcher& dispatcher, std::shared_ptr<MpvState> state) {
  using bridge::CommandResult;
  // Arguments arrive already checked against the declaration (types, 32-bit range, optional).
  dispatcher.registerHandler("mpv_load", [state](const QJsonObject& args) {
    // The address is checked before the options are read, so a refused URL fails with the policy's
    // text even if its options are also invalid.
    if (const auto refusal = StreamAddressPolicy::refusal(args.value("url").toString())) {
      return CommandResult::failure(*refusal);
    }
    // Only a JSON number becomes a start time; when startAt is absent it reads as undefined and
    // nullopt is passed.
    const QJsonValue startAt = args.value("startAt");
    const StreamOptionsReading options = StreamOptions::read(args.value("options").toObject());
    if (!options.error.isEmpty()) return CommandResult::failure(options.error);
    return state->load(args.value("url").toString(),
                       startAt.isDouble() ? std::optional(startAt.toDouble()) : std::nullopt,
                       options.options);
  });
  dispatcher.registerHandler("mpv_preload", [state](const QJsonObject& args) {
    if (const auto refusal = StreamAddressPolicy::refusal(args.value("url").toString())) {
      return CommandResult::failure(*refusal);
    }
    const QJsonValue startAt = args.value("startAt");
    // volume follows the same rule as startAt and passes nothing when absent.
    const QJsonValue volume = args.value("volume");
    const StreamOptionsReading options = StreamOptions::read(args.value("options").toObject());
    if (!options.error.isEmpty()) return CommandResult::failure(options.error);
    return state->preload(args.value("url").toString(),
                          startAt.isDouble() ? std::optional(startAt.toDouble()) : std::nullopt,
                          volume.isDouble() ? std::optional(volume.toDouble()) : std::nullopt,
                          options.options);
  });
  dispatcher.registerHandler("mpv_set", [state](const QJsonObject& args) {
    return state->set(args.value("prop").toString(), args.value("value").toString());
  });
  dispatcher.registerHandler("mpv_seek", [state](const QJsonObject& args) {
    return state->seek(args.value("pos").toDouble());
  });
  dispatcher.registerHandler("mpv_stop", [state](const QJsonObject&) {
    // Stop always reports success; stopEngine gives the handler no outcome to forward.
    state->stopEngine();
    return CommandResult::success();
  });
  dispatcher.registerHandler("mpv_tracks", [state](const QJsonObject&) {
    return CommandResult::success(state->tracks());
  });
  dispatcher.registerHandler("mpv_chapters", [state](const QJsonObject&) {
    return CommandResult::success(state->chapters());
  });
  dispatcher.registerHandler("mpv_geometry", [state](const QJsonObject& args) {
    // toInt gives 0 for a value that is absent or not an integer.
    state->setGeometry(args.value("x").toInt(), args.value("y").toInt(), args.value("w").toInt(),
                       args.value("h").toInt());
    return CommandResult::success();
  });
}

}  // namespace tavio::media
