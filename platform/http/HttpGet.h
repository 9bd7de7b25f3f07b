#pragma once

#include <string>

// One blocking HTTP GET whose response body is read, as the lookup kit did it: the calling
// thread waits until the answer is in or the request has failed.
//
// Only http and https; certificates are checked against the system's store; redirects are
// followed (at most 10), but never from https down to http: such a redirect's own answer stands. The connect time-out is 60 s; a transfer that
// moves less than one byte a second for 30 s is given up, standing in for the kit's send and
// receive time-outs. The body comes back whatever the status, byte for byte.
class HttpGet {
public:
    explicit HttpGet(std::string url);

    // Runs the request. False when no response came (no server, refused, timed out, bad
    // address or certificate); the body is then empty.
    bool SendHttpRequest();
    const std::string& GetResponseContent() const { return m_body; }
    // The status of the last response, 0 when none came.
    long GetStatusCode() const { return m_status; }
    // Why the request failed, for logs and tests.
    const std::string& GetError() const { return m_error; }

    // Whether a redirect from one address to another is followed: to http or https only, and
    // from https never down to http.
    static bool IsRedirectAllowed(const std::string& from, const std::string& to);

private:
    bool Perform(void* easy, const std::string& url, std::string& next);

    std::string m_url;
    std::string m_body;
    std::string m_error;
    long m_status = 0;
};
