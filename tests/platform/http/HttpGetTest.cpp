/*
 * Sends real requests with HttpGet to small server processes on this machine and checks the body,
 * status and error it reports. Each test starts a server with arguments that fix its answers,
 * builds the URL from the server's address, calls SendHttpRequest and only then reads the results.
 * Further tests cover redirects, an unreachable server, other URL schemes and an untrusted
 * certificate. Redirect rules are also checked directly through IsRedirectAllowed, which needs no
 * server.
 */
#include "HttpGet.h"

#include "SyncListenerProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

namespace {
class HttpGetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The request must reach the local server, never a proxy of the machine.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            unsetenv(name);
        ASSERT_TRUE(m_folder.isValid());
    }
    std::string Folder() const { return m_folder.path().toStdString(); }

    QTemporaryDir m_folder;
};

// One exchange: the arguments the server is started with, what is asked of it, and the exact body
// and status that must come back.
struct BodyCase {
    const char* name;
    QStringList serverArguments;
    std::string pathAndQuery;
    std::string body;
    long status;
};

class HttpBodyTest : public HttpGetTest, public ::testing::WithParamInterface<BodyCase> {};
}

TEST_P(HttpBodyTest, BodyComesBackByteForByteWhateverTheStatus)
{
    const BodyCase& c = GetParam();
    LookupServerProcess server;
    std::string error;
    ASSERT_TRUE(server.Start(c.serverArguments, Folder(), error)) << error;
    HttpGet get(server.BaseAddress() + c.pathAndQuery);
    // True means that an answer arrived, not that it was a good one: the 403 and 404 cases expect
    // it too.
    EXPECT_TRUE(get.SendHttpRequest()) << get.GetError();
    EXPECT_EQ(get.GetResponseContent(), c.body);
    EXPECT_EQ(get.GetStatusCode(), c.status);
    // The server's own record shows that path and query arrived unchanged.
    EXPECT_NE(server.Record().find("GET " + c.pathAndQuery), std::string::npos) << server.Record();
}

INSTANTIATE_TEST_SUITE_P(Answers, HttpBodyTest, ::testing::Values(
    BodyCase{"KnownUser", {"--address", "42=10.1.2.3"}, "/ip/ip_get.php?user_id=42&key=1", "10.1.2.3", 200},
    BodyCase{"UnknownUser", {"--address", "42=10.1.2.3"}, "/ip/ip_get.php?user_id=7&key=1", "ERROR:NOT_FOUND", 200},
    BodyCase{"LineEndsKept", {"--body", "ERROR:NOT_FOUND\\r\\n"}, "/ip/ip_get.php?user_id=7&key=1", "ERROR:NOT_FOUND\r\n", 200},
    BodyCase{"EmptyBody", {"--body", ""}, "/ip/ip_get.php?user_id=7&key=1", "", 200},
    BodyCase{"NotFoundPage", {}, "/other", "<html><body><h1>404 Not Found</h1></body></html>", 404},
    BodyCase{"WrongKey", {"--key", "1234567890123456789"}, "/ip/ip_get.php?user_id=7&key=1",
             "<html><body><h1>403 Forbidden</h1></body></html>", 403}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpGetTest, RedirectIsFollowed)
{
    LookupServerProcess target;
    std::string error;
    ASSERT_TRUE(target.Start({"--address", "5=192.168.1.20"}, Folder(), error)) << error;
    LookupServerProcess mover;
    ASSERT_TRUE(QDir(m_folder.path()).mkdir("mover"));
    ASSERT_TRUE(mover.Start({"--status", "302", "--redirect", QString::fromStdString(target.BaseAddress())},
                            Folder() + "/mover", error)) << error;
    HttpGet get(mover.BaseAddress() + "/ip/ip_get.php?user_id=5&key=9");
    EXPECT_TRUE(get.SendHttpRequest()) << get.GetError();
    // Only the target was given user 5's address, so this body shows that the redirect was
    // followed.
    EXPECT_EQ(get.GetResponseContent(), "192.168.1.20");
}

TEST_F(HttpGetTest, NoServerGivesNoBody)
{
    // Nothing normally listens on port 1, so the connection is refused. With no answer at all, the
    // status stays 0 and the error text says why.
    HttpGet get("http://127.0.0.1:1/ip/ip_get.php?user_id=1&key=2");
    EXPECT_FALSE(get.SendHttpRequest());
    EXPECT_EQ(get.GetResponseContent(), "");
    EXPECT_EQ(get.GetStatusCode(), 0);
    EXPECT_FALSE(get.GetError().empty());
}

TEST_F(HttpGetTest, OnlyHttpAndHttpsAreSpoken)
{
    // The file URL names a file most Linux systems have, so an empty body shows that it was not
    // read.
    for (const char* url : {"ftp://127.0.0.1/ip", "file:///etc/hostname", "gopher://127.0.0.1/"}) {
        HttpGet get(url);
        EXPECT_FALSE(get.SendHttpRequest()) << url;
        EXPECT_EQ(get.GetResponseContent(), "") << url;
    }
}

TEST_F(HttpGetTest, UntrustedCertificateIsRefused)
{
    const QString pem = m_folder.filePath("server.pem");
    QProcess openssl;
    // The certificate is signed by its own key, so no known authority vouches for it. Key and
    // certificate go into one file, and -nodes leaves the key without a passphrase.
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                              "-keyout", pem, "-out", pem});
    // Also skips where openssl cannot be started, since waitForFinished then returns false.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        GTEST_SKIP() << "openssl could not make a test certificate";
    LookupServerProcess server;
    std::string error;
    ASSERT_TRUE(server.Start({"--certificate", pem, "--address", "1=10.0.0.1"}, Folder(), error)) << error;
    HttpGet get("https://127.0.0.1:" + std::to_string(server.Port()) + "/ip/ip_get.php?user_id=1&key=2");
    EXPECT_FALSE(get.SendHttpRequest());
    EXPECT_EQ(get.GetResponseContent(), "");
}

TEST(HttpGetRedirect, NeverFromHttpsDownToHttp)
{
    // From http both http and https are allowed, from https only https, and other schemes not at
    // all. The upper-case HTTPS case shows that the scheme is compared without regard to case.
    const struct {
        const char* from;
        const char* to;
        bool allowed;
    } cases[] = {
        {"http://a/x", "http://b/y", true},
        {"http://a/x", "https://b/y", true},
        {"https://a/x", "https://b/y", true},
        {"HTTPS://a/x", "http://b/y", false},
        {"https://a/x", "http://b/y", false},
        {"http://a/x", "ftp://b/y", false},
        {"http://a/x", "file:///etc/passwd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpGet::IsRedirectAllowed(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
}

TEST_F(HttpGetTest, RefusedRedirectLeavesItsOwnAnswer)
{
    LookupServerProcess mover;
    std::string error;
    ASSERT_TRUE(mover.Start({"--status", "302", "--body", "moved", "--redirect", "ftp://127.0.0.1"}, Folder(), error))
        << error;
    HttpGet get(mover.BaseAddress() + "/ip/ip_get.php?user_id=5&key=9");
    // A refused redirect is no failed request: the 302 answer itself becomes the result, body
    // included.
    EXPECT_TRUE(get.SendHttpRequest()) << get.GetError();
    EXPECT_EQ(get.GetStatusCode(), 302);
    EXPECT_EQ(get.GetResponseContent(), "moved");
}
