#pragma once
// Pictures are decoded away from the window's thread, so that holding the
// down arrow through a database of large photos keeps the grid moving. Each
// box asks through its own slot: a newer request of a slot replaces the one
// still waiting, so only the picture the user stopped on is decoded. Decoded
// pictures are kept in a small cache by file, its size and time, and box.
#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

namespace morvane::view {

struct PictureRequest {
    QString File;
    QByteArray Format;  // "jpeg", "png"...: what the file's first bytes say; empty lets the reader decide
    QSize Box;          // scaled down to fit this box, proportions kept; empty for the natural size
};

class PictureDecoder : public QObject {
    Q_OBJECT
public:
    explicit PictureDecoder(QObject* parent = nullptr);
    ~PictureDecoder() override;

    // The picture at once when it is in the cache.
    bool Cached(const PictureRequest& request, QImage& picture);
    // Decodes in the background; decoded(slot, ticket, picture) answers, with a
    // null picture for a file that cannot be decoded. Returns the ticket.
    int Request(int slot, const PictureRequest& request);
    // Forgets what a slot still waits for; its answers in flight are stale.
    void Cancel(int slot);
    // Waits until no request is waiting or running and the answers are
    // delivered (tests, closing).
    void WaitForIdle();

signals:
    void decoded(int slot, int ticket, const QImage& picture);

private:
    struct Job {
        PictureRequest Request;
        int Ticket = 0;
        QString Key;
    };
    void Run(int slot);
    void Deliver(int slot, int ticket, const QString& key, const QImage& picture);
    static QString KeyOf(const PictureRequest& request);

    QThreadPool pool_;
    QMutex mutex_;
    QHash<int, Job> waiting_;   // by slot
    QHash<int, bool> running_;  // a runner works for the slot
    QHash<int, int> latest_;    // newest ticket given to each slot
    QCache<QString, QImage> cache_;
    int nextTicket_ = 0;
    int inFlight_ = 0;
};

// Decodes at once, in the calling thread: the reports and the tests share it.
QImage DecodePicture(const PictureRequest& request);

}  // namespace morvane::view
