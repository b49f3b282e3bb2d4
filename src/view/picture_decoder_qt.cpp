/*
 * Decodes pictures on a small thread pool and returns them on the decoder object's own thread.
 * Request leaves a job in its slot and starts a runner if the slot has none; Run takes jobs until
 * the slot is empty and queues each result to Deliver, which caches it and emits it if its ticket
 * is still the newest. The mutex guards the waiting jobs and runner flags. The cache, tickets and
 * runner count have no lock, so the public methods must be called on the object's thread.
 */
#include "view/picture_decoder_qt.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QThread>

namespace morvane::view {
namespace {

// Cost in kilobytes: a few dozen thumbnails and screen-sized pictures.
constexpr qsizetype kCacheKilobytes = 96 * 1024;

}  // namespace

QImage DecodePicture(const PictureRequest& request) {
    QImageReader reader(request.File, request.Format);
    reader.setAutoTransform(true);
    if (request.Format.isEmpty()) reader.setDecideFormatFromContent(true);
    const QSize natural = reader.size();
    if (request.Box.isValid() && natural.isValid() &&
        (natural.width() > request.Box.width() || natural.height() > request.Box.height())) {
        // Orientation turns the picture after scaling: fit the turned size.
        QSize box = request.Box;
        // The flag is also part of the 270 degree turn. A 4000x3000 photo to be turned for a
        // 300x200 box is fitted to 200x300, read as 200x150 and ends as 150x200.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90) box.transpose();
        // Asked before decoding, a JPEG is decoded straight at the smaller size.
        reader.setScaledSize(natural.scaled(box, Qt::KeepAspectRatio));
    }
    QImage picture = reader.read();
    // Catches formats that give no size beforehand, and pictures that outgrow the box only once
    // turned.
    if (!picture.isNull() && request.Box.isValid() &&
        (picture.width() > request.Box.width() || picture.height() > request.Box.height()))
        picture = picture.scaled(request.Box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

PictureDecoder::PictureDecoder(QObject* parent) : QObject(parent) {
    pool_.setMaxThreadCount(std::max(1, std::min(QThread::idealThreadCount(), 3)));
    cache_.setMaxCost(kCacheKilobytes);
}

// Runners finish the picture in hand and then find nothing waiting. The lock is released before
// the wait because they need it to stop.
PictureDecoder::~PictureDecoder() {
    {
        QMutexLocker lock(&mutex_);
        waiting_.clear();
    }
    pool_.waitForDone();
}

QString PictureDecoder::KeyOf(const PictureRequest& request) {
    const QFileInfo info(request.File);
    return QStringLiteral("%1|%2|%3|%4x%5")
        .arg(info.absoluteFilePath())
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(request.Box.width())
        .arg(request.Box.height());
}

bool PictureDecoder::Cached(const PictureRequest& request, QImage& picture) {
    const QImage* found = cache_.object(KeyOf(request));
    if (!found) return false;
    picture = *found;
    return true;
}

int PictureDecoder::Request(int slot, const PictureRequest& request) {
    const int ticket = ++nextTicket_;
    latest_[slot] = ticket;
    Job job{request, ticket, KeyOf(request)};
    bool start = false;
    {
        QMutexLocker lock(&mutex_);
        waiting_.insert(slot, std::move(job));
        // Tested and set under the lock in which Run clears it, so a job cannot be left without a
        // runner.
        if (!running_.value(slot)) {
            running_[slot] = true;
            start = true;
        }
    }
    if (start) {
        ++inFlight_;
        pool_.start([this, slot] { Run(slot); });
    }
    return ticket;
}

void PictureDecoder::Cancel(int slot) {
    // Using up a ticket makes earlier answers stale. A decode already running goes on, and its
    // picture still reaches the cache.
    latest_[slot] = ++nextTicket_;
    QMutexLocker lock(&mutex_);
    waiting_.remove(slot);
}

void PictureDecoder::Run(int slot) {
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&mutex_);
            const auto it = waiting_.find(slot);
            if (it == waiting_.end()) {
                running_[slot] = false;
                break;
            }
            job = std::move(*it);
            waiting_.erase(it);
        }
        const QImage picture = DecodePicture(job.Request);
        QMetaObject::invokeMethod(
            this,
            [this, slot, ticket = job.Ticket, key = job.Key, picture] {
                Deliver(slot, ticket, key, picture);
            },
            Qt::QueuedConnection);
    }
    // Queued after the runner's results, so the count drops only when those have been delivered.
    QMetaObject::invokeMethod(
        this, [this] { --inFlight_; }, Qt::QueuedConnection);
}

void PictureDecoder::Deliver(int slot, int ticket, const QString& key, const QImage& picture) {
    // Stale pictures are kept too, but failures are not and will be tried again. A 1920x1080
    // picture at 4 bytes a pixel costs 8100, so about twelve fit.
    if (!picture.isNull())
        cache_.insert(key, new QImage(picture), std::max<qsizetype>(1, picture.sizeInBytes() / 1024));
    if (latest_.value(slot) == ticket) emit decoded(slot, ticket, picture);
}

void PictureDecoder::WaitForIdle() {
    while (inFlight_ > 0) {
        pool_.waitForDone(50);
        // The answers are queued events; waiting for the pool alone would never bring inFlight_ to
        // zero.
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

}  // namespace morvane::view
