// The webhook's POSTs through one libcurl easy handle, which keeps its connection (and TLS
// session) open between batches.
#pragma once

#include "transport.h"
#include "webhook_url.h"

#include <chrono>
#include <optional>
#include <string>

namespace vq::http {

struct CurlSettings {
    WebhookUrl url;
    std::string caFile;               // https only; empty: the system's certificate store
    std::optional<std::string> token; // "Authorization: Bearer <token>"; never logged
    std::chrono::milliseconds connectTimeout{10000};
};

class CurlTransport : public Transport {
public:
    explicit CurlTransport(CurlSettings settings);
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    PostResult post(const std::string& body, std::chrono::milliseconds timeout) override;

private:
    CurlSettings settings_;
    void* curl_ = nullptr;    // CURL*
    void* headers_ = nullptr; // curl_slist*
};

// libcurl's global set-up, once per program, before any thread uses it.
void initCurlOnce();

} // namespace vq::http
