#pragma once

#include <QString>
#include <functional>
#include <memory>

class QIODevice;

namespace Poppler {
class Document;
}

namespace platform {

/// Frees a poppler document and then the file it reads its pages from.
struct PdfWithItsFile {
    mutable std::shared_ptr<QIODevice> file;
    void operator()(Poppler::Document* document) const;
};
/// A poppler document of the program's own, with its file.
using PopplerDocument = std::unique_ptr<Poppler::Document, PdfWithItsFile>;

/// Keeps poppler's process-wide settings alive until the process ends. poppler makes them when its first
/// document opens and destroys them when its last one goes; with documents opened and freed in several
/// threads, one thread could still be inside poppler while another tore them down. A small document, made
/// in memory at the first call and never freed, keeps them up for good. Called at start-up, and by every
/// load below, so that no document is ever the last one.
void KeepPdfLibraryLoaded();

/// Loads a PDF file into a poppler document of its own; null when the file is not a regular file (poppler
/// would wait for ever on a FIFO or a device), cannot be read as a PDF, or is locked. Can take long (poppler
/// reads the whole cross-reference table, and may take seconds to refuse a broken one): never on the
/// window thread. The document reads its file through the program (see AtPdfReads).
PopplerDocument LoadPdf(const QString& path);

/// While one lives, each time a document that LoadPdf loaded reads more of its file on this thread (poppler
/// reads a page's pictures a few kilobytes at a time while it draws them), `atRead` runs first. A render may
/// wait there in the middle of a scan, which reaches no abort check before its end.
class AtPdfReads {
  public:
    explicit AtPdfReads(std::function<void()> atRead);
    ~AtPdfReads();
    AtPdfReads(const AtPdfReads&) = delete;
    AtPdfReads& operator=(const AtPdfReads&) = delete;

  private:
    std::function<void()> atRead_;
    const std::function<void()>* before_;
};

}  // namespace platform
