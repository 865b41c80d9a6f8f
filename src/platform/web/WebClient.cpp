/*
 * Runs HTTP GETs on one worker thread that drives libcurl's multi interface. A caller's get() only
 * puts a request in the queue and wakes the worker, whose loop takes the queue, starts a transfer
 * for each request, lets libcurl move data, and hands the outcome to the request before it sleeps
 * again. The mutex guards the queue, the count of unfinished requests and the stop flag; the
 * running transfers belong to the loop alone and need no lock. Shutdown sets the flag, wakes the
 * worker and joins it before the multi handle is freed.
 */
#include "platform/web/WebClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace sc::web {

std::string_view outcomeName(WebOutcome outcome) {
    switch (outcome) {
        case WebOutcome::Pending: return "Pending";
        case WebOutcome::Success: return "Success";
        case WebOutcome::ConnectionError: return "ConnectionError";
        case WebOutcome::HttpError: return "HttpError";
        case WebOutcome::TimedOut: return "TimedOut";
        case WebOutcome::TooLarge: return "TooLarge";
        case WebOutcome::Cancelled: return "Cancelled";
    }
    return "?";
}

namespace {

// When the initialisation throws, the once_flag stays unset, so the next client built tries again.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl failed to start");
    });
}

}  // namespace

// What the worker keeps of one transfer in flight.
struct CurlWebClient::Transfer {
    // libcurl holds raw pointers to this record and to errorText while the easy handle lives, so
    // the record must keep its address and outlast the handle.
    std::shared_ptr<WebRequest> request;
    CURL* easy = nullptr;
    std::size_t maxBody = 0;
    std::string body;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

namespace {

// Appends what arrived, unless the body would pass its cap: then the transfer is aborted.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    // Called on the worker, from inside curl_multi_perform. A body may fill its cap exactly: with
    // a cap of 1048576 and 1048000 bytes held, a chunk of 576 is kept, while one of 577 ends the
    // transfer with none of that chunk stored.
    auto* transfer = static_cast<CurlWebClient::Transfer*>(user);
    const size_t bytes = size * count;
    std::string& body = transfer->body;
    if (body.size() + bytes > transfer->maxBody) {
        transfer->tooLarge = true;
        return 0;  // libcurl ends the transfer with CURLE_WRITE_ERROR
    }
    body.append(data, bytes);
    return bytes;
}

}  // namespace

CurlWebClient::CurlWebClient(WebSettings settings) : settings_(settings) {
    initCurlOnce();
    multi_ = curl_multi_init();
    if (!multi_) throw std::runtime_error("libcurl could not make a transfer set");
    // Started last, since run() reads multi_ at once; a throw above leaves no thread to join.
    worker_ = std::thread([this] { run(); });
}

CurlWebClient::~CurlWebClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // curl_multi_wakeup is the multi call libcurl allows from another thread. A wake-up sent while
    // the worker is not polling makes its next poll return at once, so the flag is not missed.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    worker_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::shared_ptr<WebRequest> CurlWebClient::get(const std::string& url) {
    auto request = std::make_shared<WebRequest>(url);
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            request->finish(WebOutcome::Cancelled, 0, "the web client has shut down");
            return request;
        }
        // Queued and counted under one lock, so waitIdle() cannot see a waiting request with a
        // count of zero.
        queued_.push_back(request);
        ++active_;
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    return request;
}

bool CurlWebClient::waitIdle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, limit, [this] { return active_ == 0; });
}

void CurlWebClient::run() {
    CURLM* multi = static_cast<CURLM*>(multi_);
    std::map<CURL*, std::unique_ptr<Transfer>> transfers;
    // Rounded up and kept at 1 or more, because libcurl reads a time-out of 0 as none: 0.0004 s
    // becomes 1 ms, 60 s becomes 60000. The upper bound fits a 32-bit long.
    const long timeoutMs = long(std::clamp(std::ceil(settings_.timeoutSeconds * 1000.0), 1.0, 1e9));

    // The request is finished before the count drops, so once waitIdle() returns true each counted
    // request reports done(). Whatever body arrived is handed over on failures too, such as the
    // page sent with a 404.
    auto ended = [this](Transfer& t, WebOutcome outcome, long status, std::string error) {
        t.request->finish(outcome, status, std::move(error), std::move(t.body));
        std::lock_guard lock(mutex_);
        if (--active_ == 0) idle_.notify_all();
    };

    for (;;) {
        std::deque<std::shared_ptr<WebRequest>> starting;
        bool stopping = false;
        {
            std::lock_guard lock(mutex_);
            // The queue and the flag are read under the same lock: once the flag is seen, get()
            // adds nothing more, so `starting` holds the last requests to cancel.
            starting.swap(queued_);
            stopping = stopping_;
        }
        if (stopping) {
            for (auto& request : starting) {
                Transfer t;
                t.request = request;
                ended(t, WebOutcome::Cancelled, 0, "the web client shut down");
            }
            for (auto& [easy, t] : transfers) {
                curl_multi_remove_handle(multi, easy);
                curl_easy_cleanup(easy);
                ended(*t, WebOutcome::Cancelled, 0, "the web client shut down");
            }
            return;
        }
        for (auto& request : starting) {
            auto t = std::make_unique<Transfer>();
            t->request = request;
            t->maxBody = settings_.maxBodyBytes;
            t->easy = curl_easy_init();
            if (!t->easy) {
                ended(*t, WebOutcome::ConnectionError, 0, "libcurl could not make a transfer");
                continue;
            }
            CURL* e = t->easy;
            curl_easy_setopt(e, CURLOPT_URL, request->url().c_str());
            curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(e, CURLOPT_MAXREDIRS, settings_.maxRedirects);
            curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
            curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM for name look-ups: we are threaded
            curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
            // A declared length over the cap fails before the body comes; the write callback
            // catches bodies that do not declare one.
            curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(settings_.maxBodyBytes));
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
            // The pointer stays good when `t` moves into the map below, as only the unique_ptr
            // moves, not the record.
            curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
            curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
            curl_easy_setopt(e, CURLOPT_USERAGENT, "StormCity/1");
            if (curl_multi_add_handle(multi, e) != CURLM_OK) {
                curl_easy_cleanup(e);
                ended(*t, WebOutcome::ConnectionError, 0, "libcurl could not start the transfer");
                continue;
            }
            transfers.emplace(e, std::move(t));
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* e = msg->easy_handle;
            // Copied out now, because the message does not survive the removal of its handle
            // further down.
            const CURLcode code = msg->data.result;
            auto it = transfers.find(e);
            if (it == transfers.end()) continue;
            Transfer& t = *it->second;
            long status = 0;
            curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
            const std::string detail = t.errorText[0] ? std::string(t.errorText) : std::string(curl_easy_strerror(code));
            // Tested first: a body cut off by onBody ends with CURLE_WRITE_ERROR and would
            // otherwise count as a ConnectionError. An error page over the cap is therefore
            // TooLarge, whatever its status.
            if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
                ended(t, WebOutcome::TooLarge, status,
                      "the body is longer than " + std::to_string(settings_.maxBodyBytes) + " bytes");
            else if (code == CURLE_OPERATION_TIMEDOUT)
                ended(t, WebOutcome::TimedOut, status, detail);
            else if (code != CURLE_OK)
                ended(t, WebOutcome::ConnectionError, status, detail);
            else if (status >= 400)
                ended(t, WebOutcome::HttpError, status, "HTTP status " + std::to_string(status));
            else
                ended(t, WebOutcome::Success, status, {});
            curl_multi_remove_handle(multi, e);
            curl_easy_cleanup(e);
            // Erased last, since this frees the record that the handle points to and that `t`
            // refers to.
            transfers.erase(it);
        }
        // Sleeps until a socket is ready, a timer of libcurl's is due, or get()/shutdown wakes it.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

}  // namespace sc::web
