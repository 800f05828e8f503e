#pragma once

#include <QString>
#include <memory>

namespace Poppler {
class Document;
}

namespace platform {

/// Keeps poppler's process-wide settings alive until the process ends. poppler makes them when its first
/// document opens and destroys them when its last one goes; with documents opened and freed in several
/// threads, one thread could still be inside poppler while another tore them down. A small document, made
/// in memory at the first call and never freed, keeps them up for good. Called at start-up, and by every
/// load below, so that no document is ever the last one.
void KeepPdfLibraryLoaded();

/// Loads a PDF file into a poppler document of its own; null when the file is not a regular file (poppler
/// would wait for ever on a FIFO or a device), cannot be read as a PDF, or is locked. Can take long (poppler
/// reads the whole cross-reference table, and may take seconds to refuse a broken one): never on the
/// window thread.
std::unique_ptr<Poppler::Document> LoadPdf(const QString& path);

}  // namespace platform
