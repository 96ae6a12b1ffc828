#include "component/http/HttpFixture.h"

#include "linux/http/ProxyName.h"
#include "linux/http/TransportErrors.h"

#include <gmock/gmock.h>

#include <atomic>

namespace kelo::test {

using platform::UrlRequest;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

/// A server that is reached through a proxy, whose address holds a user and a password.
class Proxy : public HttpFixture {
protected:
    static gobject::GObjectPointer<GProxyResolver> leadingTo(const std::string& address) {
        return gobject::GObjectPointer<GProxyResolver>::adopt(
            g_simple_proxy_resolver_new(address.c_str(), nullptr));
    }

    /// The failure of a request through the proxy at this address.
    Failure failureThrough(const std::string& address,
                           std::chrono::seconds timeout = std::chrono::seconds(20)) {
        UrlRequest request{peer->url("/path")};
        request.timeout = timeout;
        Session own(Session::Cookies::none, trusting(authority), leadingTo(address).get());
        try {
            const auto reply = loop.run(own.data(std::move(request)));
            ADD_FAILURE() << "expected a failure, got status " << reply.status.value_or(0);
        } catch (const Failure& error) {
            EXPECT_THAT(error.cause(), Not(HasSubstr("hidden")));
            EXPECT_THAT(error.localizedDescription(), Not(HasSubstr("hidden")));
            return error;
        }
        return {FailureKind::cancelled, "no failure"};
    }

    static std::string addressOf(const MisbehavingServer& proxy,
                                 const std::string& scheme = "http") {
        return scheme + "://hidden:hidden@127.0.0.1:" + std::to_string(proxy.port());
    }

    void expectSentence(const MisbehavingServer& proxy, const std::string& words) {
        const auto error = failureThrough(addressOf(proxy));
        EXPECT_EQ(error.kind(), FailureKind::cannotConnect);
        EXPECT_EQ(error.localizedDescription(), sentence(proxy, words));
        EXPECT_TRUE(peer->requests().empty());
    }

    static std::string sentence(const MisbehavingServer& proxy, const std::string& words) {
        return "Could not connect to localhost: The proxy 127.0.0.1:" +
               std::to_string(proxy.port()) + " " + words;
    }

    static MisbehavingServer::Behaviour connecting(std::uint16_t port) {
        return [port](ServerConnection& connection) {
            if (!connection.read())
                return;
            connection.write("HTTP/1.1 200 Connection established\r\n\r\n");
            connection.relayTo(port);
        };
    }

    std::unique_ptr<MisbehavingServer> peer =
        server(MisbehavingServer::saying(httpReply("hello", "X: y\r\n")));
};

TEST_F(Proxy, LeadsToTheServer) {
    const MisbehavingServer proxy(connecting(peer->port()));
    Session own(Session::Cookies::none, trusting(authority), leadingTo(addressOf(proxy)).get());
    EXPECT_EQ(textOf(loop.run(own.data(peer->url())).body), "hello");
    EXPECT_EQ(proxy.requests().at(0).method, "CONNECT");
    EXPECT_FALSE(proxy.requests().at(0).header("proxy-authorization"));
    EXPECT_THAT(peer->offeredProtocols(), ElementsAre("http/1.1"));
}

TEST_F(Proxy, ThatAsksForAPasswordIsNamed) {
    const MisbehavingServer proxy(MisbehavingServer::saying(
        httpReply("", "Proxy-Authenticate: Basic realm=\"x\"\r\n", "407 Password")));
    expectSentence(proxy, "asks for a password, which Kelo does not have. Ask those who run the "
                          "proxy.");
}

TEST_F(Proxy, ThatRefusesIsNamed) {
    const MisbehavingServer proxy(MisbehavingServer::saying(httpReply("no", "", "403 Forbidden")));
    expectSentence(proxy, "refused. Check the proxy settings of this computer.");
}

TEST_F(Proxy, CannotAnswerInPlaceOfTheServer) {
    // A status below 400 would pass for a success with those who look at nothing else.
    const MisbehavingServer proxy(
        MisbehavingServer::saying(httpReply("", "Location: https://localhost/\r\n", "302 Found")));
    expectSentence(proxy, "refused. Check the proxy settings of this computer.");
}

TEST_F(Proxy, ThatDoesNotReachTheServerIsNamed) {
    const MisbehavingServer proxy(MisbehavingServer::saying(httpReply("", "", "502 Bad Gateway")));
    expectSentence(proxy, "could not reach it. Try again later.");
}

TEST_F(Proxy, ThatClosesTheConnectionIsNamed) {
    const MisbehavingServer proxy([](ServerConnection& connection) { connection.read(); });
    expectSentence(proxy, "gave no connection. Check the proxy settings of this computer.");
}

TEST_F(Proxy, ThatIsNoneIsNamed) {
    const MisbehavingServer proxy(MisbehavingServer::saying("220 mail.example.org ESMTP\r\n\r\n"));
    expectSentence(proxy, "gave no connection. Check the proxy settings of this computer.");
}

TEST_F(Proxy, ThatIsNotThereIsNamed) {
    auto proxy = std::make_unique<MisbehavingServer>(MisbehavingServer::saying(""));
    const std::string address = addressOf(*proxy);
    const std::string expected =
        sentence(*proxy, "cannot be reached. Check the network connection and the proxy settings.");
    proxy.reset();
    EXPECT_EQ(failureThrough(address).localizedDescription(), expected);
}

TEST_F(Proxy, WhoseNameIsNotFoundIsNamed) {
    const auto error = failureThrough("http://hidden:hidden@no-such-proxy.invalid:3128");
    EXPECT_EQ(error.localizedDescription(),
              "Could not connect to localhost: The proxy no-such-proxy.invalid:3128 cannot be "
              "reached. Check the network connection and the proxy settings.");
}

TEST_F(Proxy, ThatDoesNotAnswerIsNamed) {
    const MisbehavingServer proxy([](ServerConnection& connection) { connection.waitForPeer(); });
    const auto error = failureThrough(addressOf(proxy), std::chrono::seconds(1));
    EXPECT_EQ(error.kind(), FailureKind::timedOut);
    EXPECT_EQ(error.localizedDescription(), "The proxy 127.0.0.1:" + std::to_string(proxy.port()) +
                                                " did not answer within 1 second. Try again "
                                                "later.");
}

TEST_F(Proxy, OfAnotherKindIsNamedToo) {
    const MisbehavingServer proxy([](ServerConnection& connection) {
        connection.write(std::string("\x05\xff", 2));
        connection.waitForPeer();
    });
    EXPECT_EQ(failureThrough(addressOf(proxy, "socks5")).localizedDescription(),
              sentence(proxy, "asks for a password, which Kelo does not have. Ask those who run "
                              "the proxy."));
}

TEST_F(Proxy, IsNotBlamedForWhatTheServerDoes) {
    peer = server([](ServerConnection& connection) {
        connection.read();
        connection.breakOff();
    });
    const MisbehavingServer proxy(connecting(peer->port()));
    EXPECT_EQ(failureThrough(addressOf(proxy)).localizedDescription(),
              "The connection to localhost was lost. Try again.");
}

TEST_F(Proxy, IsNotBlamedForTlsThatCannotBeSetUp) {
    const MisbehavingServer silent([](ServerConnection& connection) { connection.close(); });
    const MisbehavingServer proxy(connecting(silent.port()));
    EXPECT_EQ(failureThrough(addressOf(proxy)).localizedDescription(),
              "Could not set up a secure connection to localhost, so nothing was sent. Try again "
              "later.");
}

TEST_F(Proxy, CannotAnswerARepeatedRequestEither) {
    peer = server([](ServerConnection& connection) {
        connection.read();
        connection.write(httpReply("hello"));
        connection.read();
        connection.close();
    });
    std::atomic<int> connections = 0;
    const MisbehavingServer proxy([&](ServerConnection& connection) {
        if (++connections == 1)
            return connecting(peer->port())(connection);
        connection.read();
        connection.write(httpReply("", "", "403 Forbidden"));
    });
    Session own(Session::Cookies::none, trusting(authority), leadingTo(addressOf(proxy)).get());
    EXPECT_EQ(textOf(loop.run(own.data(peer->url())).body), "hello");
    // The library asks for another connection, because the first one was closed unused.
    EXPECT_THROW(loop.run(own.data(peer->url())), Failure);
    EXPECT_EQ(connections, 2);
}

TEST_F(Proxy, CannotStandInForTheServer) {
    const MisbehavingServer impostor(TestAuthority::selfSigned(),
                                     MisbehavingServer::saying(httpReply("hello")));
    const MisbehavingServer proxy(connecting(impostor.port()));
    EXPECT_EQ(failureThrough(addressOf(proxy)).kind(), FailureKind::insecure);
    EXPECT_TRUE(impostor.requests().empty());
}

TEST_F(Proxy, IsNamedByHostAndPortAlone) {
    EXPECT_EQ(http::proxyName("http://user:word@proxy.example:3128/path?query"),
              "proxy.example:3128");
    EXPECT_EQ(http::proxyName("http://proxy.example"), "proxy.example:80");
    EXPECT_EQ(http::proxyName("unknown://proxy.example"), "proxy.example");
    EXPECT_EQ(http::proxyName("socks5://[::1]:1080"), "[::1]:1080");
    EXPECT_EQ(http::proxyName("no address"), "");
    EXPECT_EQ(http::proxyName(nullptr), "");
}

} // namespace kelo::test
