/*
 * Fetches documents from a configurable service and turns downloaded pictures into pixels.
 * serviceUrl joins a path to the stored address, fetchDocument makes Qt's asynchronous request a
 * blocking call by running a local event loop, and decodeDownloadedImage takes fetched bytes
 * through a temporary file to the image loader. Requests share no state: each has its own network
 * manager, timers and buffer. Failures come back as text for the caller to log.
 */
#include "app/start/online_content.h"

#include "foundation/image_file.h"
#include "platform/user_defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace onlineContent {

namespace {

// How often a running request looks at its cancel flag.
constexpr int kCancelPollMs = 50;

bool isPngOrJpeg(const std::string& bytes)
{
    static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const unsigned char kJpeg[] = {0xFF, 0xD8, 0xFF};
    // The length is tested first, so memcmp does not read past the end of a short or empty
    // download.
    const auto startsWith = [&](const unsigned char* magic, size_t length) {
        return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
    };
    return startsWith(kPng, sizeof kPng) || startsWith(kJpeg, sizeof kJpeg);
}

} // namespace

std::string getServiceAddress()
{
    std::string address = tvk::standardUserDefaults().stringForKey(kServiceAddressKey);
    // Paths are appended as they are, so they must not begin with a slash of their own.
    if (!address.empty() && address.back() != '/') address += '/';
    return address;
}

std::string serviceUrl(const std::string& path)
{
    const std::string address = getServiceAddress();
    return address.empty() ? std::string() : address + path;
}

fetchResult fetchDocument(const std::string& url, std::chrono::milliseconds timeout, std::size_t maxBytes,
                          const std::atomic<bool>* cancel)
{
    fetchResult result;
    // The nested event loop below would run other main-thread events in the middle of the caller's
    // work.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        result.error = "a request may not wait on the main thread";
        return result;
    }
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!address.isValid() || address.isRelative()) {
        result.error = "not an address: " + url;
        return result;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Declared after the manager, so the reply is destroyed before it.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));

    QEventLoop loop;
    QByteArray received;
    bool tooLarge = false, timedOut = false, cancelled = false;
    // The cap is tested as data arrives: with a cap of 100, pieces of 90 and 20 bytes abort at
    // 110, while exactly 100 passes. abort() makes the reply finish, which ends the loop.
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        received += reply->readAll();
        if (size_t(received.size()) > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QTimer cancelPoll;
    // An atomic flag cannot wake the event loop, so it is polled; a null cancel leaves just the
    // deadline.
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (cancel && cancel->load()) {
            cancelled = true;
            reply->abort();
        }
    });
    // A reply that has already finished would not signal again, and the loop would sit until the
    // deadline.
    if (!reply->isFinished()) {
        deadline.start(int(timeout.count()));
        cancelPoll.start(kCancelPollMs);
        loop.exec();
    }
    // Picks up bytes that came after the last readyRead, then applies the cap once more.
    if (!tooLarge && !timedOut && !cancelled && reply->error() == QNetworkReply::NoError) {
        received += reply->readAll();
        tooLarge = size_t(received.size()) > maxBytes;
    }

    // Our own aborts also leave an error on the reply, so the flags are tested before it to give
    // the real reason.
    if (timedOut)
        result.error = "no answer within " + std::to_string(timeout.count()) + " ms";
    else if (cancelled)
        result.error = "cancelled";
    else if (tooLarge)
        result.error = "larger than " + std::to_string(maxBytes) + " bytes";
    else if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString().toStdString();
    else {
        result.ok = true;
        result.data.assign(received.constData(), size_t(received.size()));
    }
    return result;
}

bool decodeDownloadedImage(const std::string& bytes, const std::string& prefix, decodedImage& image,
                           std::string& error)
{
    image = decodedImage();
    if (!isPngOrJpeg(bytes)) {
        error = "not a PNG or JPEG picture";
        return false;
    }
    // A name nobody can guess or claim first, readable by this user only.
    QTemporaryFile file(QDir::tempPath() + "/" + QString::fromStdString(prefix) + "XXXXXX.png");
    // Flushed because the readers below open the file by its name and would miss buffered bytes.
    if (!file.open() || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) ||
        !file.flush()) {
        error = "cannot write a temporary file";
        return false;
    }
    const std::string path = file.fileName().toStdString();
    int width = 0, height = 0;
    if (!readImageSize(path, width, height)) {
        error = "not a picture";
        return false;
    }
    // Tested before decoding, which bounds the pixel buffer: 4096 x 4096 x 4 bytes is 64 MiB.
    if (width > kMaxImageSide || height > kMaxImageSide) {
        error = "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " is too large";
        return false;
    }
    unsigned char* pixels = loadAppleImage(path, width, height);
    if (!pixels) {
        error = "the picture cannot be decoded";
        return false;
    }
    // The loader's buffer comes from malloc and is ours to free once copied.
    image.pixels.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
    std::free(pixels);
    image.width = width;
    image.height = height;
    return true;
}

} // namespace onlineContent
