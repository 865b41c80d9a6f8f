// The libcurl web client on its own: the outcomes the ad configuration relies on, and a shutdown
// that does not wait out a hanging server's time-out.

#include "platform/web/WebClient.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace sc::test {
namespace {

using web::WebOutcome;

TEST(WebClient, OutcomesOfOneGet) {
    LoopbackHttpServer server;
    server.route("/ok", {200, "{\"a\": 1}"});
    server.route("/teapot", {418, "no"});
    server.route("/big", {200, std::string(2000, 'x'), false, false});
    web::WebSettings settings;
    settings.maxBodyBytes = 1000;
    web::CurlWebClient client(settings);

    struct Case {
        std::string url;
        WebOutcome outcome;
        long status;
    };
    const Case cases[] = {
        {server.url("/ok"), WebOutcome::Success, 200},
        {server.url("/teapot"), WebOutcome::HttpError, 418},
        {server.url("/big"), WebOutcome::TooLarge, 200},
        // A plain HTTP server spoken to over TLS: the handshake fails, nothing is read.
        {"https://127.0.0.1:" + std::to_string(server.port()) + "/ok", WebOutcome::ConnectionError, 0},
        {"ftp://127.0.0.1/x", WebOutcome::ConnectionError, 0},
        {"not an address", WebOutcome::ConnectionError, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto request = client.get(c.url);
        ASSERT_TRUE(client.waitIdle(std::chrono::seconds(30)));
        ASSERT_TRUE(request->done());
        EXPECT_EQ(request->outcome(), c.outcome) << request->error();
        EXPECT_EQ(request->status(), c.status);
        if (c.outcome == WebOutcome::Success) {
            EXPECT_EQ(request->body(), "{\"a\": 1}");
        } else {
            EXPECT_FALSE(request->error().empty());
        }
    }
}

TEST(WebClient, ShutdownEndsAHangingRequestAtOnce) {
    LoopbackHttpServer server;
    server.route("/hang", {200, "", true});
    std::shared_ptr<web::WebRequest> request;
    {
        web::CurlWebClient client;  // a 60-s time-out: this test would take that long if shutdown waited
        request = client.get(server.url("/hang"));
        EXPECT_FALSE(client.waitIdle(std::chrono::milliseconds(50))) << "still waiting for the server";
    }
    ASSERT_TRUE(request->done());
    EXPECT_EQ(request->outcome(), WebOutcome::Cancelled);
}

}  // namespace
}  // namespace sc::test
