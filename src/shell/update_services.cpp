/*
 * Registers the deferred commands with which the page finds, downloads and installs an update,
 * restarts or quits the program, and reads the update site's version file. A check stores the
 * offered update in a shared UpdateSession under a new id, and download, install and close name it
 * by that id. Downloaded bytes stay in memory and enter the session only once verify_update has
 * accepted them; install refuses to run without them. Downloads and installs share one busy flag,
 * so a second one is turned away rather than queued.
 */
#include "update_services.hpp"

#include <map>
#include <memory>
#include <optional>
#include <vector>


#include "config/release_settings.hpp"
#include "http_fetch.hpp"
#include "main_thread.hpp"
#include "updater/feed.hpp"
#include "updater/install.hpp"
#include "updater/minisign.hpp"
#include "updater/network_rules.hpp"
#include "updater/restart.hpp"

namespace tickwell::shell {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

constexpr std::string_view kProgressEvent = "updater-progress";

struct PendingUpdate {
  updater::Update update;
  std::optional<std::vector<std::uint8_t>> artifact;  // set once downloaded and verified
};

// Shared by the handlers and the callbacks of running fetches, so a late answer still finds it.
struct UpdateSession {
  std::map<std::uint64_t, PendingUpdate> pending;
  // Only counts up, so the id of a closed update does not come to name a newer one.
  std::uint64_t next_rid = 1;
  bool busy = false;  // one download or install at a time
};

using Session = std::shared_ptr<UpdateSession>;

std::string text_of(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Answers after any progress events already posted, so the page sees
// "Finished" before its call completes.
Reply in_order(Reply reply) {
  return [reply = std::move(reply)](CommandAnswer answer) {
    post_to_main([reply, answer = std::move(answer)] { reply(answer); });
  };
}

// Takes only a non-negative JSON integer: 3 passes, while -1, 3.0, "3" or a missing rid gives the
// error, which names the command.
std::expected<std::uint64_t, std::string> rid_argument(const Json& args, std::string_view name) {
  const auto rid = args.find("rid");
  if (rid == args.end() || !rid->is_number_unsigned()) {
    return std::unexpected("invalid argument `rid` for `" + std::string(name) + "`: expected a resource id");
  }
  return rid->get<std::uint64_t>();
}

std::expected<updater::PublicKey, std::string> configured_key() {
  return updater::decode_public_key_setting(config::kRelease.public_key);
}

void check(ShellState& state, const Session& session, Reply reply) {
  // A build without a download server asks nobody.
  if (config::kRelease.download_server.empty()) {
    reply(std::unexpected(std::string("Updates are not set up in this build")));
    return;
  }
  // The key is decoded here only to see that it can be: without it a download could not be
  // verified, so no update is offered.
  if (auto key = configured_key(); !key) {
    reply(std::unexpected(key.error()));
    return;
  }
  if (auto replaceable = updater::check_replaceable(state.executable); !replaceable) {
    reply(std::unexpected(replaceable.error()));
    return;
  }
  const std::string feed = updater::address_on(config::kRelease.download_server, config::kFeedPath);
  fetch(feed, updater::kFeedLimits, {}, [session, reply](std::expected<FetchResponse, std::string> response) {
    if (!response) return reply(std::unexpected("Could not read the update feed: " + response.error()));
    if (response->status < 200 || response->status > 299) {
      return reply(std::unexpected("Could not read the update feed: status " + std::to_string(response->status)));
    }
    auto parsed = updater::parse_feed(text_of(response->body));
    if (!parsed) return reply(std::unexpected(parsed.error()));
    // There are three outcomes: an error, success with nothing to offer, which the page gets as
    // null, and success with an update.
    auto update = updater::select_update(*parsed, config::kRelease.version, updater::current_platform());
    if (!update) return reply(std::unexpected(update.error()));
    if (!*update) return reply(OrderedJson(nullptr));
    const std::uint64_t rid = session->next_rid++;
    OrderedJson answer = {{"rid", rid},
                          {"version", (*update)->version},
                          {"currentVersion", config::kRelease.version},
                          {"body", (*update)->notes},
                          {"date", (*update)->pub_date}};
    // Moved only after `answer` has copied the version and notes, which would otherwise be read
    // from a moved-from update. The entry, with the bytes a download adds to it, stays until
    // resources:close.
    session->pending.insert_or_assign(rid, PendingUpdate{.update = std::move(**update), .artifact = std::nullopt});
    reply(std::move(answer));
  });
}

// A chunk of 4096 bytes for rid 1 reaches the page as rid 1, event "Progress" and data with
// chunkLength 4096.
void emit_progress(ShellState& state, std::uint64_t rid, std::string_view event, Json data) {
  state.app.emit(kProgressEvent, Json{{"rid", rid}, {"event", event}, {"data", std::move(data)}});
}

// Downloads and verifies the artifact of a pending update into memory.
using StepDone = std::function<void(std::expected<void, std::string>)>;

void download(ShellState& state, const Session& session, std::uint64_t rid, StepDone done) {
  const auto found = session->pending.find(rid);
  if (found == session->pending.end()) return done(std::unexpected(std::string("no such pending update")));
  // Already downloaded and verified: succeeds at once, without a fetch or any progress events.
  if (found->second.artifact) return done({});
  FetchProgress progress{
      .started =
          [&state, rid](std::optional<std::uint64_t> length) {
            // When the length is not known the data is an empty object, so the page can't count on
            // contentLength.
            emit_progress(state, rid, "Started", length ? Json{{"contentLength", *length}} : Json::object());
          },
      .chunk = [&state, rid](std::size_t size) { emit_progress(state, rid, "Progress", Json{{"chunkLength", size}}); },
  };
  fetch(found->second.update.artifact.url, updater::kArtifactLimits, std::move(progress),
        [&state, session, rid, done](std::expected<FetchResponse, std::string> response) {
          // Looked up again because resources:close does not wait for the busy flag: it may have
          // erased the entry during the download, and `found` would then point at nothing.
          const auto entry = session->pending.find(rid);
          if (entry == session->pending.end()) return done(std::unexpected(std::string("the update was released")));
          if (!response) return done(std::unexpected("Could not download the update: " + response.error()));
          if (response->status < 200 || response->status > 299) {
            return done(std::unexpected("Could not download the update: status " + std::to_string(response->status)));
          }
          auto key = configured_key();
          if (!key) return done(std::unexpected(key.error()));
          const auto& update = entry->second.update;
          // The bytes are checked before they are stored, so a set `artifact` means they passed.
          // On a failure they go away with the response and the entry can be downloaded again.
          if (auto verified = updater::verify_update(*key, response->body, update.artifact.signature, update.version,
                                                     config::kRelease.version);
              !verified) {
            return done(std::unexpected(verified.error()));
          }
          entry->second.artifact = std::move(response->body);
          emit_progress(state, rid, "Finished", Json::object());
          done({});
        });
}

// Gives its outcome directly instead of through a StepDone. It hands the key and signature to
// install_update along with the bytes, and leaves the entry in place, so a failed install can be
// tried again without a new download.
std::expected<void, std::string> install(ShellState& state, const Session& session, std::uint64_t rid) {
  const auto found = session->pending.find(rid);
  if (found == session->pending.end()) return std::unexpected(std::string("no such pending update"));
  if (!found->second.artifact) return std::unexpected(std::string("the update has not been downloaded"));
  auto key = configured_key();
  if (!key) return std::unexpected(key.error());
  const auto& update = found->second.update;
  return updater::install_update(*key, {.executable = state.executable,
                                        .artifact = *found->second.artifact,
                                        .signature = update.artifact.signature,
                                        .offered_version = update.version,
                                        .running_version = config::kRelease.version});
}

CommandAnswer as_answer(const std::expected<void, std::string>& outcome) {
  if (!outcome) return std::unexpected(outcome.error());
  return OrderedJson(nullptr);
}

// Starts a download/install step unless one is running; `step` must call its
// completion exactly once.
void exclusive(const Session& session, Reply reply, const std::function<void(StepDone)>& step) {
  if (session->busy) return reply(std::unexpected(std::string("An update is already being downloaded or installed")));
  // Set before the step starts, because an install finishes inside the call to `step`; set
  // afterwards, the flag would stay on for good. A step that dropped its completion would have the
  // same effect, with later downloads and installs refused.
  session->busy = true;
  step([session, reply](std::expected<void, std::string> outcome) {
    session->busy = false;
    reply(as_answer(outcome));
  });
}

// A successful restart sends the page no answer, since the process has been replaced.
void restart(ShellState& state, const Reply& reply) {
  // Only returns when the exec failed; the old program goes on.
  reply(std::unexpected(updater::restart_process(state.executable, state.arguments, state.app.before_restart)));
}

// Unlike the feed check, an HTTP error status is no failure here: a 404 reaches the page as status
// 404 with its body, and only a failed fetch gives an error.
void fetch_version_file(const Reply& reply) {
  if (config::kRelease.site.empty()) {
    reply(std::unexpected(std::string("No update site is set in this build")));
    return;
  }
  const std::string address = updater::address_on(config::kRelease.site, config::kVersionFilePath);
  fetch(address, updater::kVersionFileLimits, {}, [reply](std::expected<FetchResponse, std::string> response) {
    if (!response) return reply(std::unexpected("Could not fetch the version file: " + response.error()));
    reply(OrderedJson{{"status", response->status}, {"body", text_of(response->body)}});
  });
}

}  // namespace

// The handlers keep a reference to `state`, which therefore has to outlive them and their pending
// callbacks, while the session lives as long as its last holder.
void register_update_services(ShellState& state) {
  auto session = std::make_shared<UpdateSession>();
  auto& services = state.services.deferred;

  services["updater:check"] = [&state, session](const Json&, Reply reply) {
    check(state, session, in_order(std::move(reply)));
  };
  services["updater:download"] = [&state, session](const Json& args, Reply reply) {
    auto rid = rid_argument(args, "updater:download");
    if (!rid) return reply(std::unexpected(rid.error()));
    exclusive(session, in_order(std::move(reply)), [&state, session, rid = *rid](auto done) {
      download(state, session, rid, std::move(done));
    });
  };
  services["updater:install"] = [&state, session](const Json& args, Reply reply) {
    auto rid = rid_argument(args, "updater:install");
    if (!rid) return reply(std::unexpected(rid.error()));
    exclusive(session, in_order(std::move(reply)),
              [&state, session, rid = *rid](auto done) { done(install(state, session, rid)); });
  };
  services["updater:download-and-install"] = [&state, session](const Json& args, Reply reply) {
    auto rid = rid_argument(args, "updater:download-and-install");
    if (!rid) return reply(std::unexpected(rid.error()));
    exclusive(session, in_order(std::move(reply)), [&state, session, rid = *rid](auto done) {
      // Both steps run under one hold of the busy flag, so no other download or install can come
      // between them. A failed download ends the command with its own error.
      download(state, session, rid, [&state, session, rid, done](std::expected<void, std::string> downloaded) {
        if (!downloaded) return done(downloaded);
        done(install(state, session, rid));
      });
    });
  };
  services["resources:close"] = [session](const Json& args, Reply reply) {
    auto rid = rid_argument(args, "resources:close");
    if (!rid) return reply(std::unexpected(rid.error()));
    // An unknown id erases nothing and still succeeds, so closing twice does no harm. A download
    // still running for this id ends with "the update was released".
    session->pending.erase(*rid);
    reply(OrderedJson(nullptr));
  };
  services["process:restart"] = [&state](const Json&, Reply reply) {
    // Let the bridge message finish first; the exec happens on the next turn.
    post_to_main([&state, reply] { restart(state, reply); });
  };
  services["process:exit"] = [&state](const Json& args, Reply reply) {
    const auto code = args.find("code");
    // A missing or non-integer code counts as success.
    state.exit_status = code != args.end() && code->is_number_integer() ? code->get<int>() : EXIT_SUCCESS;
    reply(OrderedJson(nullptr));
    // The quit is posted so that the reply goes out first. GTK complains about a quit with no main
    // loop running, hence the level check.
    post_to_main([] {
      if (gtk_main_level() > 0) gtk_main_quit();
    });
  };
  services["update-site:address"] = [](const Json&, Reply reply) {
    // Null tells the page that this build has no update site.
    reply(config::kRelease.site.empty() ? OrderedJson(nullptr) : OrderedJson(config::kRelease.site));
  };
  services["update-site:fetch-version"] = [](const Json&, Reply reply) {
    fetch_version_file(in_order(std::move(reply)));
  };
}

}  // namespace tickwell::shell
