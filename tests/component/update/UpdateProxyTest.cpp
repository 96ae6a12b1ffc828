#include "component/ScopedVariable.h"
#include "component/update/DesktopUpdaterFixture.h"

#include "linux/gobject/GObjectPointer.h"

#include <gmock/gmock.h>

#include <gio/gio.h>

#include <atomic>

namespace kelo::test {

using testing::Each;
using testing::Field;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace {

/// A proxy that leads every connection to one port, or none.
struct Proxy {
    std::atomic<std::uint16_t> target = 0;
    std::atomic<bool> refuses = false;
    MisbehavingServer server{[this](ServerConnection& connection) {
        if (!connection.read())
            return;
        if (refuses) {
            connection.write(httpReply("no", "", "403 Forbidden"));
            return;
        }
        connection.write("HTTP/1.1 200 Connection established\r\n\r\n");
        connection.relayTo(target);
    }};
};

/// A server that is asked for by a name which only a proxy can find. GIO decides once in a process
/// where it learns of proxies, so ctest runs each of the two suites below in a process of its own.
class UpdateProxyFixture : public DesktopUpdaterFixture {
protected:
    UpdateProxyFixture() {
        proxy().target = server->port();
        proxy().refuses = false;
        askFor(std::string("https://") + hostBehindProxy);
    }

    /// Some ways to name a proxy are read only once.
    static Proxy& proxy() {
        static Proxy shared;
        return shared;
    }

    void askFor(std::string address) {
        origin = std::move(address);
        publish(signedRelease("1.1"));
    }

    std::vector<WireRequest> requestsOfProxy() const {
        auto requests = proxy().server.requests();
        requests.erase(requests.begin(), requests.begin() + former);
        return requests;
    }

    void expectAllThroughProxy() const {
        const auto requests = requestsOfProxy();
        EXPECT_THAT(requests, Not(IsEmpty()));
        EXPECT_THAT(requests, Each(Field(&WireRequest::method, "CONNECT")));
        EXPECT_THAT(requests, Each(Field(&WireRequest::target, "updates.invalid:443")));
        EXPECT_EQ(requestsFor("/appcast.xml"), 1);
        EXPECT_EQ(requestsFor("/kelo.tar.zst"), 1);
    }

    void expectFailureOfProxy(const std::string& words) {
        checkUntil("failure");
        EXPECT_EQ(user.sentence, "Could not connect to updates.invalid: The proxy 127.0.0.1:" +
                                     std::to_string(proxy().server.port()) + " " + words);
        EXPECT_THAT(log, Each(Not(HasSubstr("hidden"))));
        EXPECT_EQ(server->connectionCount(), 0);
    }

private:
    const std::ptrdiff_t former = std::ssize(proxy().server.requests());
};

/// A desktop that GIO knows no settings of: the environment says where the proxy is.
class UpdateProxyOfEnvironment : public UpdateProxyFixture {
protected:
    static void SetUpTestSuite() {
        const std::string address =
            "http://hidden:hidden@127.0.0.1:" + std::to_string(proxy().server.port());
        variables.push_back(std::make_unique<ScopedVariable>("https_proxy", address));
        variables.push_back(std::make_unique<ScopedVariable>("no_proxy", "localhost"));
    }
    static void TearDownTestSuite() { variables.clear(); }

    static inline std::vector<std::unique_ptr<ScopedVariable>> variables;
};

/// GNOME, whose settings may change while the program runs.
class UpdateProxyOfGnome : public UpdateProxyFixture {
protected:
    ~UpdateProxyOfGnome() override { becomes("none"); }

    void becomes(const char* mode) const {
        g_settings_set_string(settings.get(), "mode", mode);
        g_settings_set_string(secure.get(), "host", "127.0.0.1");
        g_settings_set_int(secure.get(), "port", proxy().server.port());
    }

    const gobject::GObjectPointer<GSettings> settings =
        gobject::GObjectPointer<GSettings>::adopt(g_settings_new("org.gnome.system.proxy"));
    const gobject::GObjectPointer<GSettings> secure =
        gobject::GObjectPointer<GSettings>::adopt(g_settings_new("org.gnome.system.proxy.https"));
};

} // namespace

TEST_F(UpdateProxyOfEnvironment, LeadsToTheFeedAndTheArchive) {
    installUntil("ready 1.1");
    EXPECT_EQ(installer.prepared, std::vector<std::string>{archive});
    expectAllThroughProxy();
}

TEST_F(UpdateProxyOfEnvironment, ThatRefusesIsNamedAndNotGoneAround) {
    proxy().refuses = true;
    expectFailureOfProxy("refused. Check the proxy settings of this computer.");
}

TEST_F(UpdateProxyOfEnvironment, IsNotAskedForAHostThatIsExempt) {
    askFor(server->origin());
    installUntil("ready 1.1");
    EXPECT_THAT(requestsOfProxy(), IsEmpty());
}

TEST_F(UpdateProxyOfGnome, LeadsToTheFeedAndTheArchive) {
    becomes("manual");
    installUntil("ready 1.1");
    EXPECT_EQ(installer.prepared, std::vector<std::string>{archive});
    expectAllThroughProxy();
}

TEST_F(UpdateProxyOfGnome, ThatRefusesIsNamedAndNotGoneAround) {
    becomes("manual");
    proxy().refuses = true;
    expectFailureOfProxy("refused. Check the proxy settings of this computer.");
}

TEST_F(UpdateProxyOfGnome, IsNotAskedForThisComputer) {
    becomes("manual");
    askFor(server->origin());
    installUntil("ready 1.1");
    EXPECT_THAT(requestsOfProxy(), IsEmpty());
}

TEST_F(UpdateProxyOfGnome, IsUsedFromTheCheckAfterItWasSet) {
    checkUntil("failure");
    EXPECT_THAT(user.sentence, HasSubstr("updates.invalid"));
    EXPECT_THAT(requestsOfProxy(), IsEmpty());
    std::exchange(user.acknowledge, std::nullopt)->resume();
    ASSERT_TRUE(loop.runUntil([&] { return !user.open; }));
    becomes("manual");
    installUntil("ready 1.1");
    expectAllThroughProxy();
}

} // namespace kelo::test
