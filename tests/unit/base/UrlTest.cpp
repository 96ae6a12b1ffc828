#include "base/Url.h"

#include <gtest/gtest.h>

namespace kelo::platform {
namespace {

Url url(const char* text) {
    return Url::parse(text).value();
}

TEST(Url, PartsAreReadAsWritten) {
    const Url parsed = url("https://assistant.example.com:8443/a/b?x=1#part");
    EXPECT_EQ(parsed.scheme(), "https");
    EXPECT_EQ(parsed.host(), "assistant.example.com");
    EXPECT_EQ(parsed.port(), 8443);
    EXPECT_EQ(parsed.path(), "/a/b");
    EXPECT_EQ(parsed.absoluteString(), "https://assistant.example.com:8443/a/b?x=1#part");
}

TEST(Url, SchemesHaveTheirDefaultPort) {
    EXPECT_EQ(url("https://host").port(), 443);
    EXPECT_EQ(url("http://host/").port(), 80);
    EXPECT_EQ(url("about://host").port(), std::nullopt);
}

TEST(Url, PathIsDecoded) {
    EXPECT_EQ(url("https://host/caf%C3%A9%20bar/%2Flogin").path(), "/café bar//login");
}

TEST(Url, PathThatDecodesToNonsenseIsKeptAsWritten) {
    EXPECT_EQ(url("https://host/%FF").path(), "/%FF");
    EXPECT_EQ(url("https://host/100%").path(), "/100%");
    EXPECT_EQ(url("https://host/%zz").path(), "/%zz");
}

TEST(Url, QueryDirectlyAfterTheHostLeavesThePathEmpty) {
    EXPECT_EQ(url("https://host?next=/login").path(), "");
}

TEST(Url, UserAndIpv6AddressDoNotConfuseHostAndPort) {
    EXPECT_EQ(url("https://user:word@host:99/").host(), "host");
    EXPECT_EQ(url("https://user:word@host:99/").port(), 99);
    EXPECT_EQ(url("https://[::1]:8443/").host(), "[::1]");
    EXPECT_EQ(url("https://[::1]:8443/").port(), 8443);
    EXPECT_EQ(url("https://[::1]/").port(), 443);
}

TEST(Url, TextsThatAreNoUrlsAreRefused) {
    for (const char* text : {"", "host", "//host", "https:/host", "https://", "://host",
                             "https://ho st", "https://host:port", "https://host:65536",
                             "https://:443", "ht!tp://host", "https://host/\n"})
        EXPECT_FALSE(Url::parse(text)) << text;
}

TEST(Url, AppendingPutsExactlyOneSlashBetween) {
    for (const char* base :
         {"https://host", "https://host/", "https://host?query", "https://host/#f"})
        for (const char* component : {"api/csrf", "/api/csrf"}) {
            const Url joined = url(base).appendingPathComponent(component);
            EXPECT_EQ(joined.absoluteString(), "https://host/api/csrf") << base << component;
            EXPECT_EQ(joined.path(), "/api/csrf");
        }
}

TEST(Url, SameOriginIsSchemeHostAndPort) {
    const Url base = url("https://host");
    EXPECT_TRUE(base.hasSameOrigin(url("https://host:443/path")));
    EXPECT_TRUE(base.hasSameOrigin(url("https://HOST/")));
    EXPECT_FALSE(base.hasSameOrigin(url("https://host:444/")));
    EXPECT_FALSE(base.hasSameOrigin(url("http://host:443/")));
    EXPECT_FALSE(base.hasSameOrigin(url("https://host.example/")));
}

} // namespace
} // namespace kelo::platform
