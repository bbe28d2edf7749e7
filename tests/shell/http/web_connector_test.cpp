#include "shell/http/web_connector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/dates.h"
#include "platform/inet/inet.h"
#include "platform/kernel/kernel_clock.h"
#include "shell/http/http_request.h"
#include "shell/http/progress_tracker.h"
#include "shell/http/wide_text.h"
#include "support/platform/loopback_http_server.h"
#include "support/platform/temp_device.h"

using fvt::test::HttpExchange;
using fvt::test::HttpReply;
using fvt::test::LoopbackHttpServer;

namespace {

// Keeps the body and the order of the calls ("begin 5", "end 0"); takes at most `limit` bytes
// of each write.
class RecordingSink : public WebSink {
public:
    void Begin(uint32_t length) override { calls += "begin " + std::to_string(length) + ";"; }
    uint32_t Write(const uint8_t* bytes, uint32_t count) override {
        uint32_t taken = std::min(count, limit);
        body.append(reinterpret_cast<const char*>(bytes), taken);
        return taken;
    }
    void End(uint32_t result) override { calls += "end " + std::to_string(result) + ";"; }
    std::string calls, body;
    uint32_t limit = 0xFFFFFFFF;
};

UrlPair Address(const std::string& url) {
    return UrlPair{Text(), web::ToText(std::u16string(url.begin(), url.end()))};
}

std::string Narrow(const Text& t) {
    std::u16string w = web::Wide(t);
    return std::string(w.begin(), w.end());
}

class WebConnectorTest : public ::testing::Test {
protected:
    // The connector tells each failed address on standard error. What it tells is taken here
    // and checked: the lines a test expects (ExpectErrorLine) come, and no other.
    void SetUp() override { testing::internal::CaptureStderr(); }
    void TearDown() override {
        Told();
        testing::internal::GetCapturedStderr();
        std::vector<std::string> lines;
        for (size_t at = told_.find(kErrorLine); at != std::string::npos;
             at = told_.find(kErrorLine, at + 1))
            lines.push_back(told_.substr(at, told_.find('\n', at) - at));
        std::sort(lines.begin(), lines.end());
        std::sort(expected_.begin(), expected_.end());
        EXPECT_EQ(lines, expected_) << told_;
    }
    void ExpectErrorLine(const std::string& url) {
        expected_.push_back(kErrorLine + url + "##### ");
    }
    // Standard error so far.
    const std::string& Told() {
        told_ += testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        return told_;
    }
    static constexpr const char* kErrorLine = "##### Web Connector Error: ";
    std::string told_;
    std::vector<std::string> expected_;
    fvt::test::TempDevice device_;
    RecordingSink sink_;
    WebResponse response_;
};

// Redirects /r/N to /r/N+1 until N reaches `last`, which answers 200.
HttpReply Chain(const HttpExchange& e, int last) {
    int n = std::stoi(e.target.substr(3));
    if (n >= last) return HttpReply::Text(200, "end of chain");
    HttpReply r = HttpReply::Text(302, "", "");
    r.With("Location", "/r/" + std::to_string(n + 1));
    return r;
}

}  // namespace

TEST_F(WebConnectorTest, GetFillsTheSinkAndTheResponse) {
    LoopbackHttpServer server([](const HttpExchange&) {
        return HttpReply::Text(200, "hello books", "text/html; charset=utf-8");
    });
    WebConnector client;
    EXPECT_EQ(client.Download(Address(server.Url("/a.htm#top")), sink_, response_, false, -1,
                              nullptr, u"Folivant/1.0"),
              kWebOk);
    EXPECT_EQ(sink_.calls, "begin 11;end 0;");
    EXPECT_EQ(sink_.body, "hello books");
    EXPECT_EQ(response_.contentLength, 11u);
    EXPECT_EQ(Narrow(response_.mimeType), "text/html; charset=utf-8");
    EXPECT_EQ(Narrow(response_.finalUrl), server.Url("/a.htm"));
    auto sent = server.Exchanges().at(0);
    EXPECT_EQ(sent.target, "/a.htm");
    EXPECT_EQ(sent.Header("User-Agent"), "Folivant/1.0");
    EXPECT_EQ(client.RequestCount(), 0u);
}

TEST_F(WebConnectorTest, HeadLeavesTheSinkAlone) {
    LoopbackHttpServer server([](const HttpExchange&) { return HttpReply::Text(200, "12345"); });
    WebConnector client;
    EXPECT_EQ(client.Head(Address(server.Url("/")), sink_, response_), kWebOk);
    EXPECT_EQ(sink_.calls, "");
    EXPECT_EQ(response_.contentLength, 5u);
    EXPECT_EQ(server.Exchanges().at(0).method, "HEAD");
}

TEST_F(WebConnectorTest, FormPostSendsTheFormAndReadsTheAnswer) {
    LoopbackHttpServer server(
        [](const HttpExchange& e) { return HttpReply::Text(200, "posted:" + e.body); });
    WebConnector client;
    std::string form = "q=ebook&n=2";
    EXPECT_EQ(
        client.Post(Address(server.Url("/search")), reinterpret_cast<const uint8_t*>(form.data()),
                    static_cast<uint32_t>(form.size()), sink_, response_, nullptr, u"UA"),
        kWebOk);
    EXPECT_EQ(sink_.body, "posted:q=ebook&n=2");
    auto sent = server.Exchanges().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.Header("Content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent.Header("User-Agent"), "UA");
}

TEST_F(WebConnectorTest, IfModifiedSinceGoesAsAnHttpDate) {
    LoopbackHttpServer server([](const HttpExchange& e) {
        return e.Header("If-Modified-Since").empty() ? HttpReply::Text(200, "new")
                                                     : HttpReply::Text(304, "", "");
    });
    WebConnector client;
    uint64_t since = UnixSecondsToFileTime(784111777);
    EXPECT_EQ(client.Download(Address(server.Url("/")), sink_, response_, false, -1, nullptr,
                              nullptr, &since),
              kWebNotModified);
    EXPECT_EQ(server.Exchanges().at(0).Header("If-Modified-Since"),
              "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(sink_.calls, "");
}

TEST_F(WebConnectorTest, FiveRedirectsAreFollowedAndTheSixthFails) {
    int last = 5;
    LoopbackHttpServer server([&](const HttpExchange& e) { return Chain(e, last); });
    WebConnector client;
    EXPECT_EQ(client.Download(Address(server.Url("/r/0")), sink_, response_), kWebOk);
    EXPECT_EQ(sink_.body, "end of chain");
    EXPECT_EQ(Narrow(response_.finalUrl), server.Url("/r/5"));
    last = 6;
    RecordingSink other;
    EXPECT_EQ(client.Download(Address(server.Url("/r/0")), other, response_), kWebFailed);
    EXPECT_EQ(other.calls, "");
    EXPECT_EQ(server.ExchangeCount(), 6u + 6u);
}

TEST_F(WebConnectorTest, RelativeLocationsResolveAgainstTheCurrentUrl) {
    LoopbackHttpServer server([](const HttpExchange& e) {
        if (e.target == "/a/b/start")
            return HttpReply::Text(301, "", "").With("Location", "next?x=1");
        if (e.target == "/a/b/next?x=1")
            return HttpReply::Text(303, "", "").With("Location", "../up");
        return HttpReply::Text(200, "at " + e.target);
    });
    WebConnector client;
    EXPECT_EQ(client.Download(Address(server.Url("/a/b/start")), sink_, response_), kWebOk);
    EXPECT_EQ(sink_.body, "at /a/up");
}

TEST_F(WebConnectorTest, APostRedirectIsFollowedAsAGet) {
    LoopbackHttpServer server([](const HttpExchange& e) {
        if (e.method == "POST") return HttpReply::Text(303, "", "").With("Location", "/done");
        return HttpReply::Text(200, e.method + " " + e.target);
    });
    WebConnector client;
    const uint8_t form[] = {'a', '=', '1'};
    EXPECT_EQ(client.Post(Address(server.Url("/form")), form, 3, sink_, response_), kWebOk);
    EXPECT_EQ(sink_.body, "GET /done");
}

TEST_F(WebConnectorTest, RedirectsNeverReachLocalFilesOrOtherSchemes) {
    device_.WriteHost("My Documents/secret.txt", "private");
    std::string where;
    LoopbackHttpServer server(
        [&](const HttpExchange&) { return HttpReply::Text(302, "", "").With("Location", where); });
    WebConnector client;
    for (const char* target : {"file:///My%20Documents/secret.txt", "ftp://127.0.0.1/x",
                               "FILE://\\My Documents\\secret.txt"}) {
        where = target;
        RecordingSink sink;
        EXPECT_EQ(client.Download(Address(server.Url("/")), sink, response_), kWebFailed) << target;
        EXPECT_EQ(sink.body, "") << target;
    }
    // Each refused target is told, as its address went out.
    ExpectErrorLine("file:///My%20Documents/secret.txt");
    ExpectErrorLine("ftp://127.0.0.1/x");
    ExpectErrorLine("FILE://\\My%20Documents\\secret.txt");
}

TEST_F(WebConnectorTest, CredentialsStayWithTheirHost) {
    LoopbackHttpServer other([](const HttpExchange&) { return HttpReply::Text(200, "elsewhere"); });
    LoopbackHttpServer server([&](const HttpExchange& e) {
        if (e.target == "/start") return HttpReply::Text(302, "", "").With("Location", "/same");
        if (e.target == "/same")
            return HttpReply::Text(302, "", "").With("Location", other.Url("/x"));
        return HttpReply::Text(404, "");
    });
    WebConnector client;
    WebCredentials credentials{web::ToText(u"reader"), web::ToText(u"secret")};
    EXPECT_EQ(
        client.Download(Address(server.Url("/start")), sink_, response_, false, -1, &credentials),
        kWebOk);
    EXPECT_EQ(sink_.body, "elsewhere");
    auto here = server.Exchanges();
    ASSERT_EQ(here.size(), 2u);
    EXPECT_EQ(here[0].Header("Authorization"), "Basic cmVhZGVyOnNlY3JldA==");
    EXPECT_EQ(here[1].Header("Authorization"), "Basic cmVhZGVyOnNlY3JldA==");
    EXPECT_EQ(other.Exchanges().at(0).Header("Authorization"), "");
}

TEST_F(WebConnectorTest, StatusCodesMapToResults) {
    LoopbackHttpServer server([](const HttpExchange& e) {
        int status = std::stoi(e.target.substr(1));
        return HttpReply::Text(status, "body");
    });
    WebConnector client;
    struct Case {
        int status;
        uint32_t result;
    } cases[] = {{404, kWebNotFound},  {401, kWebAuth},         {407, kWebProxyAuth},
                 {425, kWebTooEarly}, {430, kWebStatus430},    {500, kWebFailed},
                 {204, kWebFailed},    {302, kWebMissingHeader}};
    for (auto& c : cases) {
        RecordingSink sink;
        std::string path = std::to_string(c.status);
        path.insert(path.begin(), '/');
        EXPECT_EQ(client.Download(Address(server.Url(path)), sink, response_), c.result)
            << c.status;
        EXPECT_EQ(sink.calls, "") << c.status;
    }
    // The failures without a result of their own are told.
    ExpectErrorLine(server.Url("/500"));
    ExpectErrorLine(server.Url("/204"));
}

TEST_F(WebConnectorTest, HandleErrorRetriesOnceAndAsksTheCallbacks) {
    WebConnector client;
    for (uint32_t code : {kWebFailed, kWebCancelledBySystem, kWebTooEarly}) {
        EXPECT_TRUE(client.HandleError(code, 0, nullptr)) << code;
        EXPECT_FALSE(client.HandleError(code, 1, nullptr)) << code;
    }
    for (uint32_t code :
         {kWebOk, kWebNotFound, kWebShortWrite, kWebNotModified, kWebShuttingDown}) {
        EXPECT_FALSE(client.HandleError(code, 0, nullptr)) << code;
    }
    EXPECT_FALSE(client.HandleError(kWebAuth, 0, nullptr));  // no callback: no retry
    struct Seen {
        void* context = nullptr;
        uint32_t phase = 9;
    } auth, proxy;
    client.SetAuthCallback(
        [](void* context, uint32_t phase, void* data) {
            *static_cast<Seen*>(data) = Seen{context, phase};
            return true;
        },
        &auth);
    client.SetProxyAuthCallback(
        [](void* context, uint32_t phase, void* data) {
            *static_cast<Seen*>(data) = Seen{context, phase};
            return false;
        },
        &proxy);
    int context = 0;
    EXPECT_TRUE(client.HandleError(kWebAuth, 3, &context));
    EXPECT_EQ(auth.context, &context);
    EXPECT_EQ(auth.phase, 0u);
    EXPECT_FALSE(client.HandleError(kWebProxyAuth, 0, &context));
    EXPECT_EQ(proxy.context, &client);
}

TEST_F(WebConnectorTest, TheAuthCallbackMayFillInTheCredentials) {
    LoopbackHttpServer server([](const HttpExchange&) { return HttpReply::Text(200, "in"); });
    WebConnector client;
    int calls = 0;
    client.SetAuthCallback(
        [](void* context, uint32_t phase, void* data) {
            ++*static_cast<int*>(data);
            auto* c = static_cast<WebCredentials*>(context);
            if (phase == 1) c->user = web::ToText(u"late");
            return true;
        },
        &calls);
    WebCredentials credentials;
    EXPECT_EQ(client.Download(Address(server.Url("/")), sink_, response_, false, -1, &credentials),
              kWebOk);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(server.Exchanges().at(0).Header("Authorization"), "Basic bGF0ZTo=");
}

TEST_F(WebConnectorTest, AShortSinkWriteStopsTheDownload) {
    LoopbackHttpServer server(
        [](const HttpExchange&) { return HttpReply::Text(200, "0123456789"); });
    WebConnector client;
    sink_.limit = 4;
    EXPECT_EQ(client.Download(Address(server.Url("/")), sink_, response_), kWebShortWrite);
    EXPECT_EQ(sink_.calls, "begin 10;end 121;");
}

TEST_F(WebConnectorTest, ANoFromMayContinueCancels) {
    class Refusing : public WebConnector {
    public:
        bool MayContinue(uint32_t reason) override {
            lastReason = reason;
            return false;
        }
        uint32_t lastReason = 0;
    };
    LoopbackHttpServer server([](const HttpExchange&) { return HttpReply::Text(200, "abc"); });
    Refusing client;
    EXPECT_EQ(client.Download(Address(server.Url("/")), sink_, response_), kWebFailed);
    EXPECT_EQ(client.lastReason, 3u);
    EXPECT_EQ(sink_.calls, "begin 3;end 123;");
}

TEST_F(WebConnectorTest, ACutBodyIsAFailure) {
    LoopbackHttpServer server(
        [](const HttpExchange& e) { return HttpReply::Cut(9000, 5000, e.target == "/chunked"); });
    WebConnector client;
    for (const char* path : {"/length", "/chunked"}) {
        RecordingSink sink;
        EXPECT_EQ(client.Download(Address(server.Url(path)), sink, response_), kWebFailed) << path;
        EXPECT_NE(sink.calls.find("end 123;"), std::string::npos) << path;
    }
}

TEST_F(WebConnectorTest, SlowTransfersAreClosedAtTheCheck) {
    fvt::UseVirtualClock();
    LoopbackHttpServer server([](const HttpExchange&) { return HttpReply::Stalled(5000, 100); });
    uint32_t result = 0;
    {
        WebConnector client;
        std::thread download(
            [&] { result = client.Download(Address(server.Url("/")), sink_, response_); });
        ASSERT_TRUE(server.WaitUntilHeld(5000));
        fvt::AdvanceClock(9000);  // not yet at the check
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(client.RequestCount(), 1u);
        fvt::AdvanceClock(1500);  // 100 bytes in 10.5 s: far under 256 a second
        download.join();
    }
    server.Release();
    fvt::UseRealClock();
    EXPECT_EQ(result, kWebCancelledBySystem);
    EXPECT_EQ(sink_.calls, "begin 5000;end 128;");
}

TEST_F(WebConnectorTest, ShutdownEndsRequestsInFlightAndRefusesLaterOnes) {
    LoopbackHttpServer server([](const HttpExchange&) { return HttpReply::Stalled(5000, 10); });
    WebConnector client;
    std::atomic<uint32_t> result{0};
    std::thread download(
        [&] { result = client.Download(Address(server.Url("/")), sink_, response_); });
    ASSERT_TRUE(server.WaitUntilHeld(5000));
    client.Shutdown();
    download.join();
    EXPECT_TRUE(result == kWebCancelledBySystem || result == kWebFailed) << result;
    EXPECT_EQ(client.RequestCount(), 0u);
    RecordingSink later;
    EXPECT_EQ(client.Download(Address(server.Url("/")), later, response_), kWebShuttingDown);
    EXPECT_EQ(later.calls, "");
    server.Release();
}

TEST_F(WebConnectorTest, TimeoutsEndStalledTransfers) {
    LoopbackHttpServer server([](const HttpExchange&) { return HttpReply::Stalled(5000, 10); });
    {
        WebConnector client;  // a time-out for this request only
        EXPECT_EQ(client.Download(Address(server.Url("/")), sink_, response_, false, 100),
                  kWebFailed);
        EXPECT_EQ(sink_.calls, "begin 5000;end 123;");
    }
    WebConnector client;  // the session's time-out
    client.SetTimeouts(100);
    RecordingSink sink;
    EXPECT_EQ(client.Download(Address(server.Url("/")), sink, response_), kWebFailed);
    server.Release();
}

TEST_F(WebConnectorTest, AMissingContentTypeFailsOnlyInModeZero) {
    LoopbackHttpServer server(
        [](const HttpExchange&) { return HttpReply::Text(200, "untyped", ""); });
    WebConnector client;
    EXPECT_EQ(client.Download(Address(server.Url("/")), sink_, response_), kWebMissingHeader);
    EXPECT_EQ(sink_.calls, "end 122;");  // told of the failure, never of a body
    EXPECT_EQ(sink_.body, "");
    RecordingSink sink;
    WebResponse response;
    UrlPair pair = Address(server.Url("/"));
    HttpRequest request(client);
    EXPECT_EQ(request.Get(pair, sink, response, 1, nullptr), kWebOk);
    EXPECT_EQ(sink.body, "untyped");
    EXPECT_TRUE(response.mimeType.IsEmpty());
}

TEST_F(WebConnectorTest, FileUrlsAreTypedByTheirExtension) {
    device_.WriteHost("My Documents/pic.JPE", "jpeg bytes");
    device_.WriteHost("My Documents/notes.txt", "text");
    WebConnector client;
    EXPECT_EQ(client.Download(Address("file:///My%20Documents/pic.JPE"), sink_, response_), kWebOk);
    EXPECT_EQ(sink_.body, "jpeg bytes");
    EXPECT_EQ(Narrow(response_.mimeType), "image/jpeg");
    RecordingSink sink;
    EXPECT_EQ(client.Download(Address("file:///My%20Documents/notes.txt"), sink, response_),
              kWebOk);
    EXPECT_TRUE(response_.mimeType.IsEmpty());
    EXPECT_EQ(client.Download(Address("file:///My%20Documents/none.htm"), sink, response_),
              kWebNoRequest);
}

TEST_F(WebConnectorTest, ContentDispositionGivesASafeFileName) {
    std::string header;
    LoopbackHttpServer server([&](const HttpExchange&) {
        return HttpReply::Text(200, "x").With("Content-Disposition", header);
    });
    WebConnector client;
    std::string tooLong = "attachment; filename=" + std::string(300, 'n');
    struct Case {
        const char* header;
        const char* name;
    } cases[] = {
        {"attachment; filename=book.txt more text", "book.txt"},
        {"attachment; filename=\"my book.prc\"; size=10", "my book.prc"},
        {"attachment; filename=..\\..\\Windows\\evil.prc", "evil.prc"},
        {"attachment; filename=/etc/passwd", "passwd"},
        {"attachment; filename=..", ""},
        {"attachment; filename=\"a:b?.txt\"", ""},
        {"filename=early.txt", ""},  // the '=' stands before index 10
        {"attachment", ""},
        {tooLong.c_str(), ""},
    };
    for (auto& c : cases) {
        header = c.header;
        Text name = web::ToText(u"stale");
        RecordingSink sink;
        EXPECT_EQ(client.Download(Address(server.Url("/")), sink, response_, false, -1, nullptr,
                                  nullptr, nullptr, &name),
                  kWebOk);
        EXPECT_EQ(Narrow(name), c.name) << c.header;
    }
}

TEST_F(WebConnectorTest, TrackedDownloadsReportToTheirTask) {
    LoopbackHttpServer server([](const HttpExchange&) {
        HttpReply r = HttpReply::Text(200, std::string(10000, 't'));
        r.pieceBytes = 2500;
        return r;
    });
    WebConnector client;
    struct Counting : ProgressTracker {
        void ProgressNotice(ProgressTask*) override { ++notices; }
        int notices = 0;
    } tracker;
    ProgressTask* task = tracker.AddChild(1);
    EXPECT_EQ(client.DownloadTracked(Address(server.Url("/")), sink_, task), kWebOk);
    uint32_t done = 0, total = 0;
    task->GetProgress(done, total);
    EXPECT_EQ(total, 10000u);
    EXPECT_EQ(done, 10000u);
    EXPECT_EQ(task->GetState(), ProgressTask::kFinished);
    EXPECT_GE(tracker.notices, 3);  // start, at least one block, finish
    tracker.Reset(false);
    task->Cancel();
    RecordingSink cancelled;
    EXPECT_EQ(client.DownloadTracked(Address(server.Url("/")), cancelled, task), kWebFailed);
}

TEST_F(WebConnectorTest, TheTempFileSinkKeepsTheBody) {
    LoopbackHttpServer server(
        [](const HttpExchange&) { return HttpReply::Text(200, "kept body"); });
    WebConnector client;
    TempFileSink file;
    EXPECT_FALSE(file.Rewind());
    EXPECT_EQ(client.Download(Address(server.Url("/")), file, response_), kWebOk);
    EXPECT_EQ(file.Result(), 0u);
    ASSERT_TRUE(file.Rewind());
    char buffer[32] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 9u);
    EXPECT_STREQ(buffer, "kept body");
}

TEST_F(WebConnectorTest, HttpsIsRefused) {
    WebConnector client;
    EXPECT_EQ(client.Download(Address("https://127.0.0.1:1/"), sink_, response_), kWebNoRequest);
    EXPECT_EQ(fvt::OpenInternetHandleCount(), 1u);  // the session only
}

TEST_F(WebConnectorTest, CheckConnectionKeepsTheClientsSettings) {
    LoopbackHttpServer server([](const HttpExchange&) { return HttpReply::Text(200, "up"); });
    WebConnector client;
    ProxySettings named;
    named.mode = 2;
    named.name = web::ToText(u"127.0.0.1:1");
    client.SetProxy(named);
    client.SetCheckConnectionUrl(web::ToText(std::u16string(server.WideUrl("/check"))));
    EXPECT_EQ(client.CheckConnection().mode, 0u);
    EXPECT_EQ(server.Exchanges().at(0).Header("User-Agent"), "FoliVant NetTender");
    EXPECT_EQ(client.Proxy().mode, 2u);
    // The session is back on the named proxy, which does not answer.
    EXPECT_EQ(client.Download(Address(server.Url("/")), sink_, response_), kWebFailed);
    client.SetCheckConnectionUrl(web::ToText(u"http://127.0.0.1:1/"));
    EXPECT_EQ(client.CheckConnection().mode, 1u);
    ExpectErrorLine(server.Url("/"));
    ExpectErrorLine("http://127.0.0.1:1/");
}

TEST_F(WebConnectorTest, ConnectedStateFollowsTheDevice) {
    {
        WebConnector client;
        EXPECT_EQ(client.GetConnectedState(), 2u);
    }
    fvt::test::TempDevice modem("internet = modem\n");
    WebConnector client;
    EXPECT_EQ(client.GetConnectedState(), 1u);
}

TEST_F(WebConnectorTest, DialUpNeedsSavedParameters) {
    WebConnector client;
    EXPECT_FALSE(client.DialUp());
    fvt::test::TempDevice dialup("dialup = folv\n");
    size_t before = fvt::OpenRasConnectionCount();
    {
        WebConnector dialing;
        EXPECT_TRUE(dialing.DialUp());
        EXPECT_TRUE(dialing.DialUp());
        EXPECT_EQ(fvt::OpenRasConnectionCount(), before + 1);
    }
    EXPECT_EQ(fvt::OpenRasConnectionCount(), before);
}

TEST_F(WebConnectorTest, AFailedDialIsNotKeptAsAConnection) {
    fvt::test::TempDevice dialup("dialup = folv\ndialup_result = 678\n");
    size_t before = fvt::OpenRasConnectionCount();
    WebConnector client;
    EXPECT_FALSE(client.DialUp());
    EXPECT_FALSE(client.DialUp());  // not true on the strength of a dead connection
    EXPECT_EQ(fvt::OpenRasConnectionCount(), before);
}

TEST_F(WebConnectorTest, TheErrorLineLeavesOutTheUserPart) {
    LoopbackHttpServer server([](const HttpExchange&) { return HttpReply::Text(500, "oops"); });
    WebConnector client;
    std::string url = "http://reader:hunter2@127.0.0.1:" + std::to_string(server.Port()) + "/x";
    EXPECT_EQ(client.Download(Address(url), sink_, response_), kWebFailed);
    const std::string log = Told();
    ExpectErrorLine(server.Url("/x"));
    EXPECT_NE(log.find("##### Web Connector Error: " + server.Url("/x") + "##### \n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
}
