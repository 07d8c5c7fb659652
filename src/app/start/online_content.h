#pragma once

// The online service behind the start screen's content, its web pages and the version check.
// Its address is a setting, empty by default: while it is empty nothing is ever requested.
// Documents are fetched with Qt Network on a worker thread, never the main one, with a
// deadline and a size cap; downloaded pictures go through a private temporary file and are
// checked before they are decoded.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace onlineContent {

// The user-defaults key of the service's address ("https://…/" or "file:///…/").
inline constexpr const char* kServiceAddressKey = "ONLINE_SERVICE_ADDRESS";
inline constexpr std::chrono::milliseconds kRequestTimeout{30000};
// Beyond these a download is refused: the start screen's pictures and the version document
// are small.
inline constexpr std::size_t kMaxImageBytes = 8u << 20;
inline constexpr std::size_t kMaxDocumentBytes = 64u << 10;
inline constexpr int kMaxImageSide = 4096;

// The setting, ending with "/"; empty when it is not set.
std::string getServiceAddress();
// The address followed by the path; empty while the address is.
std::string serviceUrl(const std::string& path);

struct fetchResult {
    bool ok = false;
    std::string data;
    // Why nothing came back, for the log.
    std::string error;
};

// Fetches the URL, bypassing any cache, on the calling thread. Refused on the main thread.
// Ends with an error after the timeout, when more than maxBytes arrive, or soon after cancel
// becomes true.
fetchResult fetchDocument(const std::string& url, std::chrono::milliseconds timeout, std::size_t maxBytes,
                          const std::atomic<bool>* cancel = nullptr);

struct decodedImage {
    // Premultiplied RGBA8 rows from the top.
    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
};

// Writes the downloaded bytes into a private temporary file named after prefix (removed
// again), checks that they are a PNG or JPEG picture of at most kMaxImageSide on each side,
// and only then decodes it. False, with the reason in error, otherwise.
bool decodeDownloadedImage(const std::string& bytes, const std::string& prefix, decodedImage& image,
                           std::string& error);

} // namespace onlineContent
