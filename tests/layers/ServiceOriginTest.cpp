#include "layers/Command.h"
#include "testing/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kelo::layers {

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

CommandResult check(const std::string& origin) {
    return run("'" KELO_CMAKE "' '-DKELO_SERVICE_ORIGIN=" + origin +
               "' -P '" KELO_SOURCE_FOLDER "/cmake/CheckServiceOrigin.cmake'");
}

// CMake breaks long messages into lines; the sentence is compared as one line.
std::string asOneLine(const std::string& text) {
    std::string line;
    for (const char character : text) {
        const bool blank = character == ' ' || character == '\n';
        if (!blank || (!line.empty() && line.back() != ' '))
            line += blank ? ' ' : character;
    }
    return line;
}

struct Refused {
    const char* origin;
    const char* because;
};

class MalformedOrigin : public testing::TestWithParam<Refused> {};
class WellFormedOrigin : public testing::TestWithParam<const char*> {};

/// A file that lives as long as the test.
class TextFile {
public:
    explicit TextFile(const std::string& text) { std::ofstream(path()) << text; }
    fs::path path() const { return folder / "ca.pem"; }
    fs::path output() const { return folder / "Authority.cpp"; }

private:
    const test::TemporaryFolder folder;
};

CommandResult embed(const TextFile& file) {
    return run("'" KELO_CMAKE "' '-DPEM=" + file.path().string() + "' '-DOUTPUT=" +
               file.output().string() + "' -P '" KELO_SOURCE_FOLDER "/cmake/EmbedAuthority.cmake'");
}

} // namespace

TEST_P(MalformedOrigin, StopsTheConfigureStepWithASentence) {
    const CommandResult result = check(GetParam().origin);
    EXPECT_NE(result.status, 0);
    EXPECT_THAT(asOneLine(result.output), HasSubstr(GetParam().because));
    EXPECT_THAT(asOneLine(result.output),
                HasSubstr("Write it as https://host or https://host:port"));
}

INSTANTIATE_TEST_SUITE_P(
    Each, MalformedOrigin,
    testing::Values(Refused{"http://assistant.example.com", "does not begin with https://"},
                    Refused{"assistant.example.com", "does not begin with https://"},
                    Refused{"", "does not begin with https://"},
                    Refused{"https://", "not well formed"},
                    Refused{"https://assistant.example.com/", "ends in a slash"},
                    Refused{"https://assistant.example.com/app", "has a path"},
                    Refused{"https://assistant.example.com?a=b", "a query"},
                    Refused{"https://assistant.example.com#top", "a fragment"},
                    Refused{"https://me@assistant.example.com", "user name"},
                    Refused{"https://Assistant.example.com", "capital letters"},
                    Refused{"https://assistant.example.com:", "not well formed"},
                    Refused{"https://assistant.example.com:0", "not well formed"},
                    Refused{"https://assistant.example.com:70000", "above 65535"},
                    Refused{"https://assistant.example.com:443", "the default"},
                    Refused{"https://192.0.2.1", "not a domain name"},
                    Refused{"https://[2001:db8::1]", "not well formed"},
                    Refused{"https://assistant..example.com", "not a domain name"},
                    Refused{"https://-assistant.example.com", "not well formed"},
                    Refused{"https://assistant.example.com.", "not well formed"},
                    Refused{"https://as sistant.example.com", "not well formed"},
                    Refused{"https://assist\\;ant.example.com", "not well formed"}));

TEST_P(WellFormedOrigin, IsAccepted) {
    const CommandResult result = check(GetParam());
    EXPECT_EQ(result.status, 0) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Each, WellFormedOrigin,
                         testing::Values("https://localhost:8443", "https://assistant.example.com",
                                         "https://assistant.example.com:65535",
                                         "https://a-1.example"));

TEST(TrustedAuthority, FileWithoutACertificateIsRefused) {
    const TextFile file("nothing of the kind\n");
    const CommandResult result = embed(file);
    EXPECT_NE(result.status, 0);
    EXPECT_THAT(asOneLine(result.output), HasSubstr("holds no PEM certificate."));
    EXPECT_FALSE(fs::exists(file.output()));
}

TEST(TrustedAuthority, FileWithAPrivateKeyIsNeverCompiledIn) {
    const TextFile file("-----BEGIN CERTIFICATE-----\n-----BEGIN PRIVATE KEY-----\n");
    const CommandResult result = embed(file);
    EXPECT_NE(result.status, 0);
    EXPECT_THAT(asOneLine(result.output), HasSubstr("holds a private key"));
    EXPECT_FALSE(fs::exists(file.output()));
}

TEST(TrustedAuthority, CertificateIsCompiledInAsItStands) {
    const TextFile file("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    const CommandResult result = embed(file);
    EXPECT_EQ(result.status, 0) << result.output;
    std::ifstream written(file.output());
    const std::string text{std::istreambuf_iterator<char>(written), {}};
    EXPECT_THAT(text, HasSubstr("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"));
}

} // namespace kelo::layers
