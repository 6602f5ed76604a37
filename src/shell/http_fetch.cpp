/*
 * Runs one HTTP GET as a chain of asynchronous main-loop callbacks. fetch checks the address and
 * sends the request, on_sent looks at the status and announced length, then read_next and on_read
 * alternate until the body ends. A heap-allocated FetchJob travels along as a raw pointer, and the
 * chain ends in finish, which frees it. The deadline does not end the job itself: it cancels the
 * pending operation, whose callback then reports the failure.
 */
#include "http_fetch.hpp"

#include <memory>
#include <utility>

#include <libsoup/soup.h>

#include "config/release_settings.hpp"
#include "handle.hpp"

namespace tickwell::shell {
namespace {

constexpr gsize kChunkSize = 64 * 1024;

struct FetchJob {
  updater::FetchLimits limits{};
  FetchProgress progress;
  FetchDone done;
  GObjectPtr<SoupSession> session;
  GObjectPtr<SoupMessage> message;
  GObjectPtr<GCancellable> cancellable;
  GObjectPtr<GInputStream> stream;
  guint deadline = 0;
  bool timed_out = false;
  FetchResponse response;
};

// Ends the job: the one place that calls `done` and frees everything.
void finish(FetchJob* job, std::expected<FetchResponse, std::string> outcome) {
  // Takes ownership back from the raw pointer, so a caller must return without touching the job
  // again.
  std::unique_ptr<FetchJob> owned(job);
  // The timer holds the job's address and would otherwise fire on freed memory.
  if (owned->deadline != 0) g_source_remove(owned->deadline);
  owned->deadline = 0;
  if (owned->stream) g_input_stream_close(owned->stream.get(), nullptr, nullptr);
  // Moved out first, so that the callback runs with the job, its stream and its session already
  // released.
  auto done = std::move(owned->done);
  owned.reset();
  done(std::move(outcome));
}

std::string failure_text(const FetchJob* job, const GError* error) {
  // The cancelled operation only reports that it was cancelled; the flag tells that the deadline
  // was the cause.
  if (job->timed_out) return "the server took too long to answer";
  return error != nullptr ? std::string(error->message) : std::string("the connection failed");
}

void on_read(GObject* source, GAsyncResult* result, gpointer data);

void read_next(FetchJob* job) {
  g_input_stream_read_bytes_async(job->stream.get(), kChunkSize, G_PRIORITY_DEFAULT, job->cancellable.get(), on_read,
                                  job);
}

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<FetchJob*>(data);
  GError* raw_error = nullptr;
  GBytesPtr bytes(g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &raw_error));
  GErrorPtr error(raw_error);
  if (!bytes) {
    finish(job, std::unexpected(failure_text(job, error.get())));
    return;
  }
  gsize size = 0;
  const auto* chunk = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes.get(), &size));
  // An empty read marks the end of the body; a merely short one does not.
  if (size == 0) {
    finish(job, std::move(job->response));
    return;
  }
  // Tested before appending, so the body never exceeds the cap, whatever length was announced.
  // With a cap of 100000 and 65536 bytes held, a chunk of 40000 would make 105536 and ends the
  // fetch; reaching exactly 100000 is allowed.
  if (job->response.body.size() + size > job->limits.max_bytes) {
    finish(job, std::unexpected(std::string("the download is larger than allowed")));
    return;
  }
  job->response.body.insert(job->response.body.end(), chunk, chunk + size);
  job->progress.chunk(size);
  read_next(job);
}

void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<FetchJob*>(data);
  GError* raw_error = nullptr;
  GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &raw_error);
  GErrorPtr error(raw_error);
  if (stream == nullptr) {
    finish(job, std::unexpected(failure_text(job, error.get())));
    return;
  }
  job->stream = adopt(stream);
  job->response.status = soup_message_get_status(job->message.get());
  if (job->response.status < 200 || job->response.status > 299) {
    finish(job, std::move(job->response));  // the status is the answer; the body is not read
    return;
  }
  SoupMessageHeaders* headers = soup_message_get_response_headers(job->message.get());
  std::optional<std::uint64_t> length;
  // With another encoding, such as chunked, the length stays empty and only the running check in
  // on_read limits the size.
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
    length = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
    if (*length > job->limits.max_bytes) {
      finish(job, std::unexpected(std::string("the download is larger than allowed")));
      return;
    }
    // Reserved only after the cap check, so a huge announced length can't cause a huge allocation.
    job->response.body.reserve(static_cast<std::size_t>(*length));
  }
  job->progress.started(length);
  read_next(job);
}

gboolean on_deadline(gpointer data) {
  auto* job = static_cast<FetchJob*>(data);
  job->deadline = 0;
  job->timed_out = true;
  g_cancellable_cancel(job->cancellable.get());
  return G_SOURCE_REMOVE;
}

}  // namespace

void fetch(const std::string& address, updater::FetchLimits limits, FetchProgress progress, FetchDone done) {
  if (!updater::fetch_address_allowed(address)) {
    // Refusals are reported at once, before fetch returns and before a job exists.
    done(std::unexpected("refused to fetch " + address + ": only https (or http on this machine) is allowed"));
    return;
  }
  GObjectPtr<SoupMessage> message(soup_message_new("GET", address.c_str()));
  if (!message) {
    done(std::unexpected("not a valid address: " + address));
    return;
  }
  // Exactly this address: a redirect would lead somewhere nobody configured.
  soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
  SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
  soup_message_headers_replace(headers, "Cache-Control", "no-cache, no-store");
  soup_message_headers_replace(headers, "Pragma", "no-cache");

  const std::string agent = "Tickwell/" + std::string(config::kRelease.version);
  auto* job = new FetchJob();
  job->limits = limits;
  job->progress = std::move(progress);
  job->done = std::move(done);
  // No cache feature is added to the session, so nothing is stored.
  job->session = adopt(soup_session_new_with_options("user-agent", agent.c_str(), "timeout", 30u, nullptr));
  job->message = std::move(message);
  job->cancellable = adopt(g_cancellable_new());
  // Spans the whole exchange, headers and body, while the session's 30 seconds limit only the wait
  // on an idle connection.
  job->deadline = g_timeout_add_seconds(static_cast<guint>(limits.timeout.count()), on_deadline, job);
  soup_session_send_async(job->session.get(), job->message.get(), G_PRIORITY_DEFAULT, job->cancellable.get(), on_sent,
                          job);
}

}  // namespace tickwell::shell
