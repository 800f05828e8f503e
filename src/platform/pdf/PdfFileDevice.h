#pragma once

#include <QIODevice>
#include <QString>

namespace platform {

/// A PDF file as poppler reads it: each read takes exactly the bytes poppler asks for, where it asks, in one
/// read of the file. poppler seeks before each kilobyte it reads; a QFile took every seek to the file and read
/// 16 KiB ahead into its buffer, which the next seek threw away: the first render of a page of a 30 MB book of
/// scans read 51 MB from the file where poppler opening the path itself reads 2 MB, and cost a tenth more.
/// Read-only; one thread at a time, as the poppler document that reads it.
class PdfFileDevice final : public QIODevice {
  public:
    /// beforeRead (when not null) runs before each read of the file.
    PdfFileDevice(const QString& path, void (*beforeRead)());

    /// Opens the file for reading (any other mode fails).
    bool open(OpenMode mode) override;
    void close() override;
    ~PdfFileDevice() override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }
    bool seek(qint64 pos) override;

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

  private:
    QString path_;
    /// The file's descriptor, opened here rather than by a QFile: the descriptor is read here too, and a
    /// race detector then sees where it was made and where it ends.
    int fd_ = -1;
    void (*beforeRead_)();
    qint64 size_ = 0;
    qint64 offset_ = 0;  ///< where the next read begins
};

}  // namespace platform
