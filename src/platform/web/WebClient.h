#pragma once
// HTTP(S) GET off the main thread. The game asks for an address and gets a request handle back at
// once; the transfer runs on the client's worker thread, and the handle reports done() once it has
// ended, however it ended. A timed routine waits for it frame by frame, so it resumes on the main
// thread:
//
//   auto request = world().web()->get(url);
//   while (!request->done()) co_await NextFrame();
//   if (request->succeeded()) use(request->body());
//
// Only http:// and https:// addresses are fetched (redirects too); HTTPS checks the server's
// certificate and name against the system's trusted roots. The body is capped so that a hostile
// server cannot exhaust memory, and every request has a time-out so a server that never answers
// ends as a failure instead of holding the caller for the rest of the run.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace sc::web {

struct WebSettings {
    double timeoutSeconds = 60;           // whole transfer, connection included; > 0
    std::size_t maxBodyBytes = 1u << 20;  // a longer body fails the request (1 MiB)
    long maxRedirects = 5;                // redirects followed, http and https only
};

enum class WebOutcome {
    Pending,
    Success,          // a response arrived with a status below 400
    ConnectionError,  // no response: bad address, refused, unreachable, TLS failure...
    HttpError,        // a response with status 400 or above
    TimedOut,         // no whole response within the time-out
    TooLarge,         // the body passed the cap
    Cancelled,        // the client shut down first
};

std::string_view outcomeName(WebOutcome outcome);  // "Success", "TimedOut", ...

// One GET. Written by the worker until done() turns true; read by anyone after that.
class WebRequest {
public:
    explicit WebRequest(std::string url) : url_(std::move(url)) {}

    const std::string& url() const { return url_; }
    bool done() const { return done_.load(std::memory_order_acquire); }

    // Valid once done().
    WebOutcome outcome() const { return outcome_; }
    bool succeeded() const { return outcome_ == WebOutcome::Success; }
    long status() const { return status_; }              // HTTP status; 0 when no response came
    const std::string& body() const { return body_; }    // as received (at most maxBodyBytes)
    const std::string& error() const { return error_; }  // why it failed, in words; empty on success

private:
    friend class CurlWebClient;
    void finish(WebOutcome outcome, long status, std::string error, std::string body = {}) {
        outcome_ = outcome;
        status_ = status;
        error_ = std::move(error);
        body_ = std::move(body);
        done_.store(true, std::memory_order_release);
    }

    const std::string url_;
    std::atomic<bool> done_ = false;
    WebOutcome outcome_ = WebOutcome::Pending;
    long status_ = 0;
    std::string body_;
    std::string error_;
};

class WebClient {
public:
    virtual ~WebClient() = default;
    // Main thread. Starts the GET and returns at once; never null.
    virtual std::shared_ptr<WebRequest> get(const std::string& url) = 0;
};

// libcurl's multi interface on one worker thread: requests run side by side, and shutting the
// client down ends those in flight at once (as Cancelled) instead of waiting out their time-outs.
class CurlWebClient final : public WebClient {
public:
    explicit CurlWebClient(WebSettings settings = {});
    ~CurlWebClient() override;
    CurlWebClient(const CurlWebClient&) = delete;
    CurlWebClient& operator=(const CurlWebClient&) = delete;

    std::shared_ptr<WebRequest> get(const std::string& url) override;

    // Blocks until no request is queued or in flight, or until `limit` has passed; true when idle.
    // For tests and tools that must know a download has ended before they look.
    bool waitIdle(std::chrono::milliseconds limit);

    const WebSettings& settings() const { return settings_; }

    struct Transfer;  // the worker's record of one transfer in flight

private:
    void run();  // the worker

    const WebSettings settings_;
    std::mutex mutex_;
    std::condition_variable idle_;  // signalled when the last request ends
    std::deque<std::shared_ptr<WebRequest>> queued_;
    std::size_t active_ = 0;  // queued or in flight
    bool stopping_ = false;
    void* multi_ = nullptr;  // CURLM*, the worker's
    std::thread worker_;     // last: starts once everything above exists
};

}  // namespace sc::web
