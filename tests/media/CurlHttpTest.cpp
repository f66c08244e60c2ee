// The libcurl client against a loopback server: what counts as success, which redirects
// are followed, and cancelling without a late callback, a crash or a hang.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "engine/core/Log.h"
#include "engine/net/Http.h"
#include "engine/platform/App.h"
#include "media/LoopbackServer.h"

namespace {

// Sends requests through the libcurl client to a loopback server and checks what its callbacks
// report. A request returns at once, so a test passes recordInto() an Answer and then calls
// pumpUntil(), which steps the app's frames until the callback has filled it or the time is up. A
// false result means the deadline passed, which turns a hang into a failed test. Where no callback
// may come, the tests step a few more frames and check that the Answer is still untouched.
bool pumpUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine::App::instance().stepFrames(1);
        std::this_thread::yield();
    }
    return true;
}

struct Answer {
    bool called = false;
    // Tells a callback given a null response from one given a response that reports a failure.
    bool hadResponse = false;
    engine::HttpResponse response;
};

// The callback holds the Answer by reference, so the Answer must live until the request has
// answered or been cancelled. The response is copied out, so it can be read after the callback has
// returned.
engine::HttpClient::Callback recordInto(Answer& a) {
    return [&a](const engine::HttpResponse* r) {
        a.called = true;
        a.hadResponse = r != nullptr;
        if (r) a.response = *r;
    };
}

class CurlHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::logsink::setQuiet(true);
        engine::logsink::setCapture(true);
        // The fields of a reply are the status line, extra header lines, body, stall and echo, in
        // that order.
        server.on("/ok", {"200 OK", "", "hello", false});
        server.on("/created", {"201 Created", "", "", false});
        server.on("/missing", {"404 Not Found", "", "", false});
        server.on("/broken", {"500 Internal Server Error", "", "", false});
        server.on("/moved", {"302 Found", "Location: /ok\r\n", "", false});
        // Redirects to itself, so only the client's own limit on redirects can end the request.
        server.on("/loop", {"302 Found", "Location: /loop\r\n", "", false});
        server.on("/tofile", {"302 Found", "Location: file:///tessellon-refused\r\n", "", false});
        server.on("/stall", {"", "", "", true});
        server.on("/huge",
                  {"200 OK", "", std::string(3 * engine::HTTP_MAX_BODY_BYTES, 'x'), false});
        server.on("/edge", {"200 OK", "", std::string(engine::HTTP_MAX_BODY_BYTES, 'y'), false});
        // The server strips the bracketed words from the status line and takes them as the sign to
        // send no Content-Length.
        server.on("/endless", {"200 OK (no length)", "",
                               std::string(100 * engine::HTTP_MAX_BODY_BYTES, 'z'), false});
        server.on("/echo", {"202 Accepted", "", "", false, true});
        server.on("/refuse", {"422 Unprocessable Entity", "", "{\"error\":\"no\"}", false});
        // The table of replies is read by the server's thread without a lock, so it must be
        // complete before this call.
        server.start();
        http = engine::createCurlHttp();
    }

    // Members are destroyed in reverse order, so the client goes first, while the server is still
    // there.
    LoopbackServer server;
    std::unique_ptr<engine::HttpClient> http;
};

TEST_F(CurlHttpTest, SuccessOnlyForACompletedTwoHundred) {
    const struct {
        std::string url;
        bool succeeded;
        // The status is 0 where no HTTP answer arrived at all, as with the closed port and the
        // file URL. A redirect that is not followed leaves its own 302.
        long status;
        const char* body;
    } cases[] = {
        {server.url("/ok"), true, 200, "hello"},
        {server.url("/created"), true, 201, ""},
        {server.url("/missing"), false, 404, nullptr},
        {server.url("/broken"), false, 500, nullptr},
        {server.url("/moved"), true, 200, "hello"},    // redirects within http are followed
        {server.url("/loop"), false, 302, nullptr},    // more than five redirects
        {server.url("/tofile"), false, 302, nullptr},  // never to another protocol
        {"http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/", false, 0,
         nullptr},
        {"file:///tessellon-refused", false, 0, nullptr},
    };
    for (const auto& c : cases) {
        Answer a;
        http->get(c.url, recordInto(a));
        ASSERT_TRUE(pumpUntil([&] { return a.called; }, 10)) << c.url;
        // A failed request still hands over a response, which carries the status and the error
        // text.
        ASSERT_TRUE(a.hadResponse) << c.url;
        EXPECT_EQ(a.response.succeeded, c.succeeded) << c.url;
        EXPECT_EQ(a.response.status, c.status) << c.url;
        // A null body in the table means that the body is not compared for that case.
        if (c.body) {
            EXPECT_EQ(a.response.body, c.body) << c.url;
        }
        if (!c.succeeded) {
            EXPECT_FALSE(a.response.error.empty()) << c.url;
        }
    }
}

TEST_F(CurlHttpTest, AnAnswerIsReadUpToTheCapAndCutThere) {
    // Three times the cap (its length said at the start), the cap exactly, and an answer
    // of no stated length that goes on past it.
    for (const char* path : {"/huge", "/edge", "/endless"}) {
        Answer a;
        http->get(server.url(path), recordInto(a));
        ASSERT_TRUE(pumpUntil([&] { return a.called; }, 10)) << path;
        ASSERT_TRUE(a.hadResponse);
        // A body of exactly the cap must pass, so the limit is inclusive.
        const bool fits = std::string(path) == "/edge";
        EXPECT_EQ(a.response.succeeded, fits) << path << ": " << a.response.error;
        // This holds for the failures too: what was kept of an answer that is too long never
        // exceeds the cap.
        EXPECT_LE(a.response.body.size(), engine::HTTP_MAX_BODY_BYTES) << path;
        if (!fits) {
            EXPECT_NE(a.response.error.find("too large"), std::string::npos) << a.response.error;
        }
    }
}

TEST_F(CurlHttpTest, CancelledRequestsNeverAnswer) {
    Answer cancelled, later;
    // Both requests share one Answer, so a callback from either of them would show.
    http->get(server.url("/ok"), recordInto(cancelled));
    http->get(server.url("/stall"), recordInto(cancelled));
    http->cancelAll();
    // Sent after the cancel, this one must still be answered: cancelAll() ends the requests made
    // so far and leaves the client usable.
    http->get(server.url("/ok"), recordInto(later));
    ASSERT_TRUE(pumpUntil([&] { return later.called; }, 10));
    // Gives a late callback of the cancelled requests some frames in which to appear.
    engine::App::instance().stepFrames(3);
    EXPECT_FALSE(cancelled.called);
    EXPECT_TRUE(later.response.succeeded);
}

TEST_F(CurlHttpTest, DestroyingTheClientMidTransferReturnsAndStaysSilent) {
    Answer a;
    http->get(server.url("/stall"), recordInto(a));
    http->get(server.url("/ok"), recordInto(a));
    http.reset();  // joins the worker: must not wait for the stalled transfer's timeout
    engine::App::instance().stepFrames(3);
    EXPECT_FALSE(a.called);
}

}  // namespace

namespace {

engine::HttpRequest post(const std::string& url, std::string body) {
    engine::HttpRequest r;
    r.method = engine::HttpRequest::Method::Post;
    r.url = url;
    r.body = std::move(body);
    r.contentType = "application/json";
    return r;
}

}  // namespace

TEST_F(CurlHttpTest, APostSendsItsBodyAndTypeAndIsNeverRedirected) {
    // A body larger than a socket buffer, with a zero byte in it, arrives whole.
    std::string body = "{\"run\":\"" + std::string(300000, 'r') + "\"}";
    // The text before the run of r is 8 characters long, so index 10 falls inside the run. Code
    // that treated the body as a C string would stop there.
    body[10] = '\0';
    engine::HttpRequest r = post(server.url("/echo"), body);
    // The echo is 22 bytes of method and type plus the body of 300,010, which is 300,032 in all
    // and fits under this cap of 1,048,576.
    r.maxAnswerBytes = 1u << 20;
    Answer a;
    http->send(r, recordInto(a));
    ASSERT_TRUE(pumpUntil([&] { return a.called; }, 10));
    EXPECT_TRUE(a.response.succeeded) << a.response.error;
    EXPECT_EQ(a.response.status, 202);
    EXPECT_EQ(a.response.body, "POST application/json\n" + body);

    // A refusal keeps its words; a redirect is the answer, not followed with the body.
    Answer refused, moved;
    http->send(post(server.url("/refuse"), "{}"), recordInto(refused));
    http->send(post(server.url("/moved"), "{}"), recordInto(moved));
    // Both requests are under way together, and the test does not depend on which one answers
    // first.
    ASSERT_TRUE(pumpUntil([&] { return refused.called && moved.called; }, 10));
    EXPECT_FALSE(refused.response.succeeded);
    EXPECT_EQ(refused.response.status, 422);
    EXPECT_EQ(refused.response.body, "{\"error\":\"no\"}");
    EXPECT_FALSE(moved.response.succeeded);
    // Had the redirect been followed, the status would be the 200 of /ok.
    EXPECT_EQ(moved.response.status, 302);
}

TEST_F(CurlHttpTest, EachRequestHasItsOwnCapAndThePlainGetKeepsTheSmallOne) {
    const struct {
        size_t cap;
        bool succeeded;
    } cases[] = {
        {0, true},                                     // no cap given: the largest
        {3 * engine::HTTP_MAX_BODY_BYTES, true},       // exactly the answer
        {3 * engine::HTTP_MAX_BODY_BYTES - 1, false},  // one byte short
    };
    for (const auto& c : cases) {
        engine::HttpRequest r;
        r.url = server.url("/huge");
        r.maxAnswerBytes = c.cap;
        Answer a;
        http->send(r, recordInto(a));
        ASSERT_TRUE(pumpUntil([&] { return a.called; }, 10)) << c.cap;
        EXPECT_EQ(a.response.succeeded, c.succeeded) << c.cap << ": " << a.response.error;
        // A cap of 0 stands for the largest one, so the bound has to be chosen the same way here.
        EXPECT_LE(a.response.body.size(), c.cap ? c.cap : engine::HTTP_LARGEST_CAP);
    }
    Answer plain;
    http->get(server.url("/huge"), recordInto(plain));
    ASSERT_TRUE(pumpUntil([&] { return plain.called; }, 10));
    EXPECT_FALSE(plain.response.succeeded);
    // The plain get takes no cap from its caller, and its error names the limit that was applied.
    EXPECT_NE(plain.response.error.find("4096"), std::string::npos) << plain.response.error;
}
