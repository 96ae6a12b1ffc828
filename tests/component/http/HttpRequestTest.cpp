#include "component/http/HttpFixture.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace kelo::test {

using platform::UrlRequest;
using testing::ElementsAre;
using testing::ElementsAreArray;

using HttpRequest = HttpFixture;

namespace {

/// The names of the headers that every request carries, and of these.
std::vector<std::string> usualHeadersAnd(std::vector<std::string> names) {
    names.insert(names.end(), {"accept-encoding", "connection", "host", "user-agent"});
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_F(HttpRequest, PlainGetCarriesTheUsualHeadersOnly) {
    const auto peer = server(MisbehavingServer::saying(httpReply("hello")));
    const auto reply = loop.run(session.data(peer->url("/api/csrf")));

    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(textOf(reply.body), "hello");
    ASSERT_EQ(peer->requests().size(), 1u);
    const WireRequest seen = peer->requests().front();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, "/api/csrf");
    EXPECT_THAT(seen.headerNames(), ElementsAreArray(usualHeadersAnd({})));
    EXPECT_EQ(seen.header("host"), "localhost:" + std::to_string(peer->port()));
    EXPECT_EQ(seen.body, "");
}

TEST_F(HttpRequest, NamesTheProgramAndAcceptsNoCoding) {
    const auto peer = server(MisbehavingServer::saying(httpReply("{}")));
    fetch({peer->url()});
    const WireRequest seen = peer->requests().at(0);
    EXPECT_THAT(seen.header("user-agent").value(), testing::MatchesRegex("Kelo/[0-9][^ ]*"));
    EXPECT_EQ(seen.header("accept-encoding"), "identity");
}

TEST_F(HttpRequest, OffersNoProtocolButHttp1) {
    const auto peer = server(MisbehavingServer::saying(httpReply("{}")));
    fetch({peer->url()});
    EXPECT_THAT(peer->offeredProtocols(), ElementsAre("http/1.1"));
}

TEST_F(HttpRequest, ConnectionThatWasClosedInBetweenIsReplaced) {
    const auto peer = server([](ServerConnection& connection) {
        const auto request = connection.read();
        if (!request)
            return;
        connection.write(httpReply(request->target));
        connection.close();
    });
    UrlRequest request{peer->url("/one")};
    request.method = "POST";
    EXPECT_EQ(textOf(fetch(request).body), "/one");
    ASSERT_TRUE(loop.runUntil([&] { return peer->endedCount() == 1; }));
    request.url = peer->url("/two");
    EXPECT_EQ(textOf(fetch(request).body), "/two");
    EXPECT_EQ(peer->connectionCount(), 2);
}

TEST_F(HttpRequest, PostWithoutBodyHasNoContentType) {
    const auto peer = server(MisbehavingServer::saying(httpReply("{}")));
    UrlRequest request{peer->url("/api/options")};
    request.method = "POST";
    fetch(request);

    const WireRequest seen = peer->requests().at(0);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_THAT(seen.headerNames(), ElementsAreArray(usualHeadersAnd({"content-length"})));
    EXPECT_EQ(seen.header("content-length"), "0");
}

TEST_F(HttpRequest, HeadersAndBodyArriveAsGiven) {
    const auto peer = server(MisbehavingServer::saying(httpReply("{}")));
    UrlRequest request{peer->url("/api/verify?x=%2F#part")};
    request.method = "POST";
    request.headers = {{"Cookie", "a=1; __Secure-session-token=x y\"z"},
                       {"x-csrf-token", ""},
                       {"Content-Type", "application/json"}};
    request.body = bytesOf(std::string("{\"a\":\0}", 7));
    fetch(request);

    const WireRequest seen = peer->requests().at(0);
    EXPECT_EQ(seen.target, "/api/verify?x=%2F");
    EXPECT_THAT(seen.headerNames(),
                ElementsAreArray(
                    usualHeadersAnd({"content-length", "content-type", "cookie", "x-csrf-token"})));
    EXPECT_EQ(seen.header("cookie"), "a=1; __Secure-session-token=x y\"z");
    EXPECT_EQ(seen.header("x-csrf-token"), "");
    EXPECT_EQ(seen.header("content-type"), "application/json");
    EXPECT_EQ(seen.body, std::string("{\"a\":\0}", 7));
}

TEST_F(HttpRequest, ControlCharacterInHeaderIsRefusedAndNothingIsSent) {
    const auto peer = server(MisbehavingServer::saying(httpReply("{}")));
    UrlRequest request{peer->url()};
    const std::pair<std::string, std::string> headers[] = {
        {"x-csrf-token", "abc\r\nX-Evil: yes"},
        {"x-csrf-token", "abc\nX-Evil: yes"},
        {"x-csrf-token", "abc\rX-Evil: yes"},
        {"x-csrf-token", std::string("abc\0def", 7)},
        {"x-csrf-token", "abc\x7f"},
        {"X-Evil: yes\r\nx-csrf-token", "abc"},
    };
    for (const auto& header : headers) {
        request.headers = {header};
        EXPECT_EQ(failureOf(request).kind(), FailureKind::badReply);
    }
    EXPECT_EQ(peer->connectionCount(), 0);
}

TEST_F(HttpRequest, TabInHeaderArrives) {
    const auto peer = server(MisbehavingServer::saying(httpReply("{}")));
    UrlRequest request{peer->url()};
    request.headers = {{"Cookie", "a=1;\tb=2"}};
    fetch(request);
    EXPECT_EQ(peer->requests().at(0).header("cookie"), "a=1;\tb=2");
}

TEST_F(HttpRequest, CredentialsInAnAddressAreNotSent) {
    const auto peer = server(MisbehavingServer::answering([](const WireRequest&) {
        return httpReply("", "WWW-Authenticate: Basic realm=\"x\"\r\n", "401 Unauthorized");
    }));
    const auto url =
        Url::parse("https://user:word@localhost:" + std::to_string(peer->port()) + "/");
    EXPECT_EQ(fetch({*url}).status, 401);
    ASSERT_EQ(peer->requests().size(), 1u);
    EXPECT_FALSE(peer->requests().front().header("authorization"));
}

TEST_F(HttpRequest, UnencryptedAddressIsRefused) {
    const auto error = failureOf({*Url::parse("http://localhost:1/")});
    EXPECT_EQ(error.kind(), FailureKind::insecure);
}

TEST_F(HttpRequest, EveryStatusIsAReply) {
    for (const char* status : {"201 Created", "204 No Content", "304 Not Modified",
                               "400 Bad Request", "401 Unauthorized", "500 Oops"}) {
        const auto peer = server(MisbehavingServer::saying(httpReply("", "", status)));
        EXPECT_EQ(fetch({peer->url()}).status, std::stoi(status));
    }
}

TEST_F(HttpRequest, ReplyThatHasNoBodyEndsThoughItNamesChunks) {
    const std::string head = "\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::pair<const char*, const char*> exchanges[] = {
        {"GET", "204 No Content"}, {"GET", "304 Not Modified"}, {"HEAD", "200 OK"}};
    for (const auto& [method, status] : exchanges) {
        const auto peer = server(
            [bytes = "HTTP/1.1 " + std::string(status) + head](ServerConnection& connection) {
                connection.read();
                connection.write(bytes);
                connection.waitForPeer();
            });
        UrlRequest request{peer->url()};
        request.method = method;
        request.timeout = std::chrono::seconds(5);
        EXPECT_EQ(fetch(request).status, std::stoi(status)) << method;
    }
}

TEST_F(HttpRequest, ConnectionIsUsedAgain) {
    const auto peer = server(MisbehavingServer::answering(
        [](const WireRequest& request) { return httpReply(request.target); }));
    EXPECT_EQ(textOf(fetch({peer->url("/one")}).body), "/one");
    EXPECT_EQ(textOf(fetch({peer->url("/two")}).body), "/two");
    EXPECT_EQ(peer->connectionCount(), 1);
}

TEST_F(HttpRequest, RequestsRunSideBySide) {
    const auto peer = server(MisbehavingServer::answering(
        [](const WireRequest& request) { return httpReply(request.target); }));
    std::vector<std::string> bodies;
    const auto collect = [](Task<platform::HttpReply> task,
                            std::vector<std::string>& bodies) -> Task<void> {
        const auto reply = co_await task;
        bodies.push_back(textOf(reply.body));
    };
    for (int i = 0; i < 5; ++i)
        spawn(collect(session.data(peer->url("/" + std::to_string(i))), bodies));
    ASSERT_TRUE(loop.runUntil([&] { return bodies.size() == 5; }));
    EXPECT_THAT(bodies, testing::UnorderedElementsAre("/0", "/1", "/2", "/3", "/4"));
}

TEST_F(HttpRequest, DroppingTheTaskEndsTheConnection) {
    const auto peer = server([](ServerConnection& connection) {
        connection.read();
        connection.waitForPeer();
    });
    bool ended = false;
    const auto waitForReply = [](Task<platform::HttpReply> task, bool& ended) -> Task<void> {
        co_await task;
        ended = true;
    };
    spawn(waitForReply(session.data(peer->url()), ended));
    ASSERT_TRUE(loop.runUntil([&] { return peer->requests().size() == 1; }));
    dropSpawnedTasks();
    EXPECT_TRUE(loop.runUntil([&] { return peer->endedCount() == 1; }));
    EXPECT_FALSE(ended);
}

TEST_F(HttpRequest, DroppingTheTaskInsideTheReplyEndsTheConnection) {
    const auto peer = server([](ServerConnection& connection) {
        connection.read();
        connection.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nbegin");
        connection.waitForPeer();
    });
    const auto waitForReply = [](Task<platform::HttpReply> task) -> Task<void> { co_await task; };
    spawn(waitForReply(session.data(peer->url())));
    ASSERT_TRUE(loop.runUntil([&] { return peer->requests().size() == 1; }));
    // One more exchange on another connection: by then the first one's beginning has arrived.
    const auto other = server(MisbehavingServer::saying(httpReply("x")));
    fetch({other->url()});
    dropSpawnedTasks();
    EXPECT_TRUE(loop.runUntil([&] { return peer->endedCount() == 1; }));
}

TEST_F(HttpRequest, SessionMayGoWhileARequestIsDropped) {
    const auto peer = server([](ServerConnection& connection) {
        connection.read();
        connection.waitForPeer();
    });
    auto own = std::make_unique<Session>(Session::Cookies::inMemory, trusting(authority));
    const auto waitForReply = [](Task<platform::HttpReply> task) -> Task<void> { co_await task; };
    spawn(waitForReply(own->data(peer->url())));
    ASSERT_TRUE(loop.runUntil([&] { return peer->requests().size() == 1; }));
    dropSpawnedTasks();
    own.reset();
    EXPECT_TRUE(loop.runUntil([&] { return peer->endedCount() == 1; }));
}

} // namespace kelo::test
