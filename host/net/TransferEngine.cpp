/*
 * Runs every transfer on one thread built around a libcurl multi handle. Other threads only queue
 * new jobs, cancels and resumes under a mutex and wake the loop; each pass moves them over, admits
 * waiting jobs within the total and per-server limits, lets curl work and collects finished
 * transfers. Each Job is reached from curl through the pointer stored with its easy handle. On
 * shutdown every job still waiting or running gets done() with kCurlAborted.
 */
#include "net/TransferEngine.h"

#include <curl/curl.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "net/CurlOptions.h"

namespace tavio::net {

namespace {

// How long the loop sleeps without any socket activity; curl's own timers wake it earlier.
constexpr int kIdleWaitMs = 1000;

// Heap-owned through a unique_ptr, so its address, which curl holds for the callbacks, stays the
// same as it moves between the queues.
struct Job {
  TransferId id = 0;
  std::string url;
  std::string server;
  TransferSettings settings;
  TransferCallbacks callbacks;
  CURL* easy = nullptr;
  // Passed to CurlOptions::apply; collectFinished uses it when its first byte is set, else
  // curl_easy_strerror.
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  std::int64_t received = 0;
  bool overLimit = false;
  bool responseTold = false;
};

// Tells the final response's head, once.
void tellResponse(Job& job) {
  // Called before the first body byte and again at a successful end, so a bodyless response still
  // gets its head, told at most once.
  if (job.responseTold) return;
  job.responseTold = true;
  if (!job.callbacks.response) return;
  long status = 0;
  char* contentType = nullptr;
  curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(job.easy, CURLINFO_CONTENT_TYPE, &contentType);
  job.callbacks.response(static_cast<int>(status), contentType ? contentType : "");
}

// The server a transfer counts against: scheme, host and port of its first address.
std::string serverOf(const std::string& url) {
  CURLU* parsed = curl_url();
  std::string server = url;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      server = std::string(scheme) + "://" + host + ":" + port;
      std::transform(server.begin(), server.end(), server.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(parsed);
  return server;
}

std::size_t writeCallback(char* data, std::size_t size, std::size_t count, void* context) {
  auto* job = static_cast<Job*>(context);
  const std::size_t bytes = size * count;
  // The cap is checked before the bytes count: with maxBytes 100 and 90 received, a 20-byte piece
  // makes 110, and returning 0 stops the transfer with a write error that collectFinished reports
  // as kCurlFileTooLarge.
  if (job->settings.maxBytes > 0 &&
      job->received + static_cast<std::int64_t>(bytes) > job->settings.maxBytes) {
    job->overLimit = true;
    return 0;
  }
  tellResponse(*job);
  if (!job->callbacks.body) {
    job->received += static_cast<std::int64_t>(bytes);
    return bytes;
  }
  switch (job->callbacks.body(data, bytes)) {
    case BodyVerdict::Continue:
      job->received += static_cast<std::int64_t>(bytes);
      return bytes;
    // Paused bytes are not added to received, since curl offers them again.
    case BodyVerdict::Pause:
      return CURL_WRITEFUNC_PAUSE;  // the same bytes come again after the resume
    // Returning 0 makes curl end the transfer with a write error.
    case BodyVerdict::Abort:
      break;
  }
  return 0;
}

std::size_t headerCallback(char* data, std::size_t size, std::size_t count, void* context) {
  auto* job = static_cast<Job*>(context);
  const std::size_t bytes = size * count;
  if (job->callbacks.header) job->callbacks.header(std::string_view(data, bytes));
  return bytes;
}

}  // namespace

class TransferEngine::Loop {
 public:
  explicit Loop(TransferLimits limits) : limits_(limits) {
    CurlOptions::initialiseLibrary();
    multi_ = curl_multi_init();
    // Idle connections kept for reuse: as many as may run at once.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, static_cast<long>(limits_.total));
    thread_ = std::thread([this] { run(); });
  }

  ~Loop() {
    {
      // The wakeup cuts short curl_multi_poll, so the loop sees stopping_ at its next
      // takeRequests.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
    // Cleaned up only after the join, since run() uses the multi handle to the end.
    curl_multi_cleanup(multi_);
  }

  TransferId start(std::string url, TransferSettings settings, TransferCallbacks callbacks) {
    auto job = std::make_unique<Job>();
    job->url = std::move(url);
    job->server = serverOf(job->url);
    job->settings = settings;
    job->callbacks = std::move(callbacks);
    TransferId id = 0;
    {
      std::lock_guard lock(mutex_);
      // Ids come from a counter under the mutex, so each is distinct and never 0, the value
      // TextFetcher::start answers for a refused address.
      id = job->id = ++lastId_;
      incoming_.push_back(std::move(job));
    }
    curl_multi_wakeup(multi_);
    return id;
  }

  void cancel(TransferId id) { request(cancels_, id); }
  void resume(TransferId id) { request(resumes_, id); }

 private:
  void request(std::vector<TransferId>& list, TransferId id) {
    {
      std::lock_guard lock(mutex_);
      list.push_back(id);
    }
    curl_multi_wakeup(multi_);
  }

  void run() {
    for (;;) {
      if (!takeRequests()) break;
      admit();
      int stillRunning = 0;
      curl_multi_perform(multi_, &stillRunning);
      collectFinished();
      // Finished transfers freed slots: start the next ones without waiting for sockets.
      if (admit()) continue;
      // Sleeps until socket activity, a curl timer, a curl_multi_wakeup from another thread, or
      // kIdleWaitMs.
      curl_multi_poll(multi_, nullptr, 0, kIdleWaitMs, nullptr);
    }
    // Jobs queued after the stop were moved to waiting_, so they get done() too.
    for (auto& [id, job] : running_) {
      curl_multi_remove_handle(multi_, job->easy);
      curl_easy_cleanup(job->easy);
      job->callbacks.done(kCurlAborted, "Transfer cancelled");
    }
    running_.clear();
    for (auto& job : waiting_) job->callbacks.done(kCurlAborted, "Transfer cancelled");
    waiting_.clear();
  }

  // Moves new transfers, cancels and resumes over from other threads. False when stopping.
  bool takeRequests() {
    std::vector<std::unique_ptr<Job>> incoming;
    std::vector<TransferId> cancels;
    std::vector<TransferId> resumes;
    {
      std::lock_guard lock(mutex_);
      // The lists are handled after the mutex is released, so a done() that calls start() or
      // cancel() on this engine does not block on it.
      incoming.swap(incoming_);
      cancels.swap(cancels_);
      resumes.swap(resumes_);
      if (stopping_) {
        for (auto& job : incoming) waiting_.push_back(std::move(job));
        return false;
      }
    }
    // New jobs join waiting_ before cancels are handled, so a transfer cancelled right after its
    // start is found there.
    for (auto& job : incoming) waiting_.push_back(std::move(job));
    for (TransferId id : cancels) cancelNow(id);
    for (TransferId id : resumes) {
      const auto found = running_.find(id);
      if (found != running_.end()) curl_easy_pause(found->second->easy, CURLPAUSE_CONT);
    }
    return true;
  }

  void cancelNow(TransferId id) {
    const auto waiting = std::find_if(waiting_.begin(), waiting_.end(),
                                      [id](const auto& job) { return job->id == id; });
    if (waiting != waiting_.end()) {
      std::unique_ptr<Job> job = std::move(*waiting);
      waiting_.erase(waiting);
      job->callbacks.done(kCurlAborted, "Transfer cancelled");
      return;
    }
    const auto running = running_.find(id);
    if (running == running_.end()) return;
    std::unique_ptr<Job> job = std::move(running->second);
    running_.erase(running);
    release(*job);  // removing an unfinished transfer closes its connection
    job->callbacks.done(kCurlAborted, "Transfer cancelled");
  }

  // Starts waiting transfers while the limits allow, oldest first. True when any started.
  bool admit() {
    bool started = false;
    for (auto job = waiting_.begin();
         job != waiting_.end() && static_cast<int>(running_.size()) < limits_.total;) {
      // Example: with perServer 32 and 32 running on one server, its next job stays in place and
      // the scan moves on, so jobs for other servers behind it can still start.
      int& serverCount = perServer_[(*job)->server];
      if (serverCount >= limits_.perServer) {
        ++job;
        continue;
      }
      std::unique_ptr<Job> next = std::move(*job);
      job = waiting_.erase(job);
      // begin() has already called done() for this job, which is destroyed here.
      if (!begin(*next)) continue;
      ++serverCount;
      started = true;
      const TransferId id = next->id;
      running_.emplace(id, std::move(next));
    }
    return started;
  }

  bool begin(Job& job) {
    job.easy = curl_easy_init();
    if (!job.easy) {
      job.callbacks.done(CURLE_FAILED_INIT, "curl_easy_init failed");
      return false;
    }
    curl_easy_setopt(job.easy, CURLOPT_URL, job.url.c_str());
    CurlOptions::apply(job.easy, job.settings, job.errorBuffer);
    // Lets collectFinished find the Job from the handle curl reports.
    curl_easy_setopt(job.easy, CURLOPT_PRIVATE, &job);
    curl_easy_setopt(job.easy, CURLOPT_WRITEFUNCTION, &writeCallback);
    curl_easy_setopt(job.easy, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(job.easy, CURLOPT_HEADERFUNCTION, &headerCallback);
    curl_easy_setopt(job.easy, CURLOPT_HEADERDATA, &job);
    curl_multi_add_handle(multi_, job.easy);
    return true;
  }

  void release(Job& job) {
    curl_multi_remove_handle(multi_, job.easy);
    curl_easy_cleanup(job.easy);
    job.easy = nullptr;
    const auto server = perServer_.find(job.server);
    // A server drops out of perServer_ when its count reaches zero.
    if (server != perServer_.end() && --server->second <= 0) perServer_.erase(server);
  }

  void collectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      char* privateData = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &privateData);
      const auto* finished = reinterpret_cast<const Job*>(privateData);
      const CURLcode code = message->data.result;
      const auto found = running_.find(finished->id);
      if (found == running_.end()) continue;
      std::unique_ptr<Job> job = std::move(found->second);
      running_.erase(found);
      int result = static_cast<int>(code);
      std::string text;
      // The size cap takes precedence over curl's own code.
      if (job->overLimit) {
        result = kCurlFileTooLarge;
        text = "Maximum file size exceeded";
      } else if (code != CURLE_OK) {
        text = job->errorBuffer[0] ? job->errorBuffer : curl_easy_strerror(code);
      } else {
        tellResponse(*job);
      }
      // The slot is freed before done(), so the next admit() can reuse it.
      release(*job);
      job->callbacks.done(result, text);
    }
  }

  TransferLimits limits_;
  CURLM* multi_ = nullptr;
  std::thread thread_;

  std::mutex mutex_;
  bool stopping_ = false;
  TransferId lastId_ = 0;
  std::vector<std::unique_ptr<Job>> incoming_;
  std::vector<TransferId> cancels_;
  std::vector<TransferId> resumes_;

  // I/O thread only.
  std::deque<std::unique_ptr<Job>> waiting_;
  std::unordered_map<TransferId, std::unique_ptr<Job>> running_;
  std::map<std::string, int> perServer_;
};

TransferEngine::TransferEngine(TransferLimits limits)
    : limits_(limits), loop_(std::make_unique<Loop>(limits)) {}

TransferEngine::~TransferEngine() = default;

TransferId TransferEngine::start(std::string url, TransferSettings settings,
                                 TransferCallbacks callbacks) {
  return loop_->start(std::move(url), settings, std::move(callbacks));
}

void TransferEngine::cancel(TransferId id) { loop_->cancel(id); }

void TransferEngine::resume(TransferId id) { loop_->resume(id); }

}  // namespace tavio::net
