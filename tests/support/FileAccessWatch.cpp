/*
 * Watches one file through a non-blocking inotify descriptor for open and access events.
 * wasAccessed drains whatever the kernel has queued and latches a flag, so once it answers true it
 * keeps answering true. If either inotify call fails, nothing is ever queued and the answer stays
 * false.
 */
#include "FileAccessWatch.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>

namespace kestrevale {

FileAccessWatch::FileAccessWatch(const QString &path) {
    // Non-blocking, so the drain loop in wasAccessed ends when the queue is empty instead of
    // waiting for the next event.
    descriptor_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor_ >= 0)
        watch_ = inotify_add_watch(descriptor_, QFile::encodeName(path).constData(),
                                   IN_OPEN | IN_ACCESS);
}

FileAccessWatch::~FileAccessWatch() {
    if (descriptor_ >= 0)
        close(descriptor_);
}

bool FileAccessWatch::wasAccessed() {
    if (descriptor_ < 0)
        return accessed_;
    // Aligned for inotify_event so the records read into it can be cast in place.
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t count = read(descriptor_, buffer.data(), buffer.size());
        if (count <= 0)
            break;
        for (ssize_t offset = 0; offset < count;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer.data() + offset);
            if (event->mask & (IN_OPEN | IN_ACCESS))
                accessed_ = true;
            // Each record is the fixed header followed by len bytes of name, so this steps to the
            // start of the next record.
            offset += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    return accessed_;
}

QString FileAccessWatch::createFile(const QString &path, const QByteArray &contents) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(contents);
    return path;
}

} // namespace kestrevale
