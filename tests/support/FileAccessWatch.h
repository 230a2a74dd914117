#pragma once

#include <QString>

namespace kestrevale {

// Tells whether anything opened or read a file since the watch began, through the kernel's
// inotify events, so a test can prove that code never touched a file it was pointed at.
//
//   QTemporaryDir dir;
//   const QString path = FileAccessWatch::createFile(dir.filePath("secret.png"), "...");
//   FileAccessWatch watch(path);
//   ... run the code under test with "file://" + path ...
//   EXPECT_FALSE(watch.wasAccessed());
class FileAccessWatch {
public:
    explicit FileAccessWatch(const QString &path);
    ~FileAccessWatch();
    FileAccessWatch(const FileAccessWatch &) = delete;
    FileAccessWatch &operator=(const FileAccessWatch &) = delete;

    bool isWatching() const { return watch_ >= 0; }
    // True once an open or a read of the file has been reported; drains pending events.
    bool wasAccessed();

    // Writes `contents` to `path` and returns the path.
    static QString createFile(const QString &path, const QByteArray &contents);

private:
    int descriptor_ = -1;
    int watch_ = -1;
    bool accessed_ = false;
};

} // namespace kestrevale
