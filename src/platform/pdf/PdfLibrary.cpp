#include "platform/pdf/PdfLibrary.h"

#include "platform/RegularFile.h"
#include "platform/pdf/PdfFileDevice.h"

#include <poppler-qt6.h>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <mutex>

namespace platform {

namespace {

/// The hook of the innermost AtPdfReads alive on this thread.
thread_local const std::function<void()>* atReads = nullptr;

/// Runs this thread's hook, before each read poppler makes of a file.
void AtThisThreadsReads() {
    if (const std::function<void()>* hook = atReads) {
        (*hook)();
    }
}

/// A one-page PDF, its cross-reference table counted out here so that poppler reads it without repair. Its
/// page fills a square in colour, so that drawing it goes the way a book's pages go.
QByteArray SmallestPdf() {
    const QByteArray content = "0.8 0.6 0.2 rg 0 0 36 36 re f";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype table = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets) {
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(table) + "\n%%EOF\n";
    return pdf;
}

}  // namespace

void KeepPdfLibraryLoaded() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Never freed: the process ends without poppler's settings ever being torn down under a thread.
        static Poppler::Document* const keeper = Poppler::Document::loadFromData(SmallestPdf()).release();
        // poppler makes some of what every page's drawing shares (the colour profile first of all) at the
        // first page it draws, without a lock: two first pages drawn at once, by two render threads, would
        // race on it. Drawn here, before any document of the program can load, it is made before any
        // render starts; every load waits here for it.
        if (keeper != nullptr) {
            if (const std::unique_ptr<Poppler::Page> page = keeper->page(0)) {
                (void)page->renderToImage(18, 18);
            }
        }
    });
}

void PdfWithItsFile::operator()(Poppler::Document* document) const {
    delete document;
    file.reset();
}

PopplerDocument LoadPdf(const QString& path) {
    KeepPdfLibraryLoaded();
    if (path.isEmpty() || !IsRegularFile(path)) {
        return nullptr;
    }
    auto file = std::make_shared<PdfFileDevice>(path, AtThisThreadsReads);
    if (!file->open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file.get());
    if (!document || document->isLocked()) {
        return nullptr;
    }
    return PopplerDocument(document.release(), PdfWithItsFile{std::move(file)});
}

AtPdfReads::AtPdfReads(std::function<void()> atRead) : atRead_(std::move(atRead)), before_(atReads) {
    atReads = &atRead_;
}

AtPdfReads::~AtPdfReads() {
    atReads = before_;
}

}  // namespace platform
