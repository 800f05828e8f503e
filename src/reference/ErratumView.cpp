/*
 * A QTextBrowser that controls how erratum pages and their pictures are read. Every move, whether
 * setSource, back or forward, passes through Go. Go stops any text still being filled in, lets the
 * base class load, and then hands SlicedText the page text if loadResource set it aside.
 * loadResource reads local files only within a size limit for their kind. It returns a short
 * placeholder in place of an HTML page too heavy to lay out, and sends other URLs to the base
 * class.
 */
#include "reference/ErratumView.h"

#include "platform/RegularFile.h"
#include "reference/ErratumMarkup.h"
#include "reference/SlicedText.h"

#include <QImage>
#include <QStringDecoder>
#include <QTextDocument>
#include <QUrl>

// fill_ has this view as its parent, so it is deleted with the view.
ErratumView::ErratumView(QWidget* parent) : QTextBrowser(parent), fill_(new SlicedText(this)) {}

bool ErratumView::Filling() const {
    return fill_->Filling();
}

QString ErratumView::Text() const {
    return SlicedText::Text(*document());
}

void ErratumView::backward() {
    Go([this] { QTextBrowser::backward(); });
}

void ErratumView::forward() {
    Go([this] { QTextBrowser::forward(); });
}

void ErratumView::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
    Go([&] { QTextBrowser::doSetSource(name, type); });
}

void ErratumView::Go(const std::function<void()>& load) {
    // Stopping first keeps an earlier page's slices out of the new document. Resetting asText_
    // keeps stale text from being shown.
    fill_->Stop();
    asText_.reset();
    load();
    // Set only when loadResource, called during load, judged the page too heavy to lay out.
    if (asText_) {
        fill_->Show(*asText_);
        asText_.reset();
    }
}

QMimeData* ErratumView::createMimeDataFromSelection() const {
    if (QMimeData* whole = SlicedText::LongLinesOf(textCursor())) {
        return whole;
    }
    return QTextBrowser::createMimeDataFromSelection();
}

QVariant ErratumView::loadResource(int type, const QUrl& name) {
    // A relative name is resolved against the current page, so a picture beside the page is found.
    const QUrl resolved = name.isRelative() ? source().resolved(name) : name;
    if (!resolved.isLocalFile()) {
        return QTextBrowser::loadResource(type, name);
    }
    const QString path = resolved.toLocalFile();
    const bool page = type == QTextDocument::HtmlResource || type == QTextDocument::MarkdownResource;
    const qint64 limit = page ? platform::FileLimit::kErratumPage : platform::FileLimit::kErratumPicture;
    QByteArray bytes;
    QString reason;
    if (platform::ReadRegularFile(path, limit, bytes, reason)) {
        if (type != QTextDocument::HtmlResource) {
            // Markdown pages and pictures are passed on as raw bytes; only HTML is measured.
            return bytes;
        }
        // Decoded as the browser decodes a page, to measure what its layout would be given.
        QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
        const QString html = decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
        const QString why = ErratumMarkup::WhyNotLaidOut(html);
        if (why.isEmpty()) {
            return bytes;
        }
        const QString said = QStringLiteral("The erratum page \"%1\" is shown as text: %2.").arg(path, why);
        asText_ = said + QStringLiteral("\n\n") + ErratumMarkup::TextOf(html);
        // The placeholder lays out at once, and Go replaces it with the text once load returns.
        return QStringLiteral("<p>%1</p>").arg(said.toHtmlEscaped());  // until the text replaces it
    }
    if (page) {
        return QStringLiteral("<p>The erratum page \"%1\" cannot be shown: %2.</p>")
            .arg(path.toHtmlEscaped(), reason.toHtmlEscaped());
    }
    if (type != QTextDocument::ImageResource) {
        // A resource of any other kind that could not be read is given as empty.
        return QString();
    }
    // An empty answer would make the document read the file itself.
    QImage nothing(1, 1, QImage::Format_ARGB32);
    nothing.fill(Qt::transparent);
    return nothing;
}
