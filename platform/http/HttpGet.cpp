/*
 * Fetches one address with libcurl and keeps the last answer's body, status and error text in the
 * object. SendHttpRequest clears those three, then calls Perform once for each address in the
 * redirect chain, on one easy handle. Perform makes a single request and hands back the redirect
 * target, which IsRedirectAllowed must accept before the loop goes on.
 */
#include "HttpGet.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string_view>

namespace {
constexpr long kConnectTimeoutSeconds = 60;
constexpr long kStallSeconds = 30;
constexpr long kMaxRedirects = 10;

// The library's global set-up has to precede the first easy handle, and call_once keeps two
// threads from running it together.
void InitialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl calls this for each piece of the body as it arrives; returning any other count than it
// passed would abort the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

bool StartsWith(const std::string& url, std::string_view scheme)
{
    if (url.size() < scheme.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        const char c = url[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != scheme[i])
            return false;
    }
    return true;
}

bool IsHttps(const std::string& url)
{
    return StartsWith(url, "https://");
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
}

HttpGet::HttpGet(std::string url)
    : m_url(std::move(url))
{
}

bool HttpGet::IsRedirectAllowed(const std::string& from, const std::string& to)
{
    if (IsHttps(to))
        return true;
    return StartsWith(to, "http://") && !IsHttps(from);
}

bool HttpGet::SendHttpRequest()
{
    InitialiseOnce();
    m_body.clear();
    m_error.clear();
    m_status = 0;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        m_error = "the HTTP library could not start a request";
        return false;
    }
    // Redirects are followed here rather than by the library, which cannot refuse a step down
    // from https to http in the middle of a chain.
    std::string url = m_url;
    // Hop 0 is the original address, so ten redirects make at most eleven requests. At the limit,
    // or on a refused target, the redirect answer itself is the result and the call still
    // succeeds.
    for (long hop = 0;; ++hop) {
        std::string next;
        if (!Perform(easy.get(), url, next))
            return false;
        if (next.empty() || hop == kMaxRedirects || !IsRedirectAllowed(url, next))
            return true;
        url = next;
    }
}

bool HttpGet::Perform(void* easy, const std::string& url, std::string& next)
{
    CURL* e = static_cast<CURL*>(easy);
    // Drops the body of the redirect answer before this one, which AppendBody would otherwise
    // extend.
    m_body.clear();
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    // The UI thread makes the request; no signal may interrupt it.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &m_body);
    const CURLcode result = curl_easy_perform(e);
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &m_status);
    if (result != CURLE_OK) {
        m_error = errorText[0] ? errorText : curl_easy_strerror(result);
        m_body.clear();
        return false;
    }
    const char* redirect = nullptr;
    // With following switched off, libcurl still reports the absolute address it would have gone
    // to. The handle owns that string, so it is copied.
    if (curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
        next = redirect;
    return true;
}
