#include "component/LogReader.h"
#include "component/http/HttpFixture.h"

#include "linux/http/LoggedAddress.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace kelo::test {

using http::loggedAddress;
using testing::HasSubstr;
using testing::Not;

namespace {

class RequestLog : public HttpFixture {
protected:
    static std::string ours(const LogReader& log) {
        std::string lines;
        for (const auto& message : log.messages)
            if (message.domain == "Kelo")
                lines += message.text + "\n";
        return lines;
    }
};

} // namespace

TEST_F(RequestLog, NamesMethodAddressAndStatusInOurDomain) {
    const auto peer = server(MisbehavingServer::saying(httpReply("", "", "404 Not Found")));
    const LogReader log;
    fetch(get(peer->url("/api/csrf")));
    EXPECT_EQ(ours(log), "http: GET " + peer->origin() + "/api/csrf: 404\n");
}

TEST_F(RequestLog, HoldsNoSecretOfTheRequestOrTheReply) {
    const auto peer = server(MisbehavingServer::saying(
        httpReply("hidden-in-body", "Set-Cookie: session-token=hidden-in-reply; Secure\r\n")));
    auto request = get(peer->url("/start?code=hidden-in-query#hidden-in-fragment"));
    request.method = "POST";
    request.headers = {{"Cookie", "session-token=hidden-in-cookie"}};
    request.body = bytesOf("hidden-in-body");
    const LogReader log;
    fetch(std::move(request));
    EXPECT_THAT(ours(log), HasSubstr("/start"));
    EXPECT_THAT(log.texts(), testing::Each(Not(HasSubstr("hidden"))));
}

TEST(LoggedAddress, LeavesOutUserQueryAndFragment) {
    EXPECT_EQ(loggedAddress("https://user:password@example.com:8443/a/b?code=1#token"),
              "https://example.com:8443/a/b");
}

TEST(LoggedAddress, KeepsAPathAsItIsSpelled) {
    EXPECT_EQ(loggedAddress("https://example.com/a%0Ab%20c"), "https://example.com/a%0Ab%20c");
}

TEST(LoggedAddress, SaysSoWhereThereIsNone) {
    for (const char* nothing :
         {static_cast<const char*>(nullptr), "", "no address", "https://host%0Aline.example/",
          "https://host%23.example/", "https://host%3F.example/"})
        EXPECT_EQ(loggedAddress(nothing), "(no address)") << (nothing ? nothing : "null");
}

// Older versions of GLib read it and end the program when they are to write it.
TEST(LoggedAddress, DoesNoHarmWhereItCannotBeWritten) {
    EXPECT_THAT(loggedAddress("x:.///"), testing::AnyOf("(no address)", "x:/.//"));
}

} // namespace kelo::test
