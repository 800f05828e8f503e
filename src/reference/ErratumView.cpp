#include "reference/ErratumView.h"

#include "platform/RegularFile.h"

#include <QImage>
#include <QTextDocument>
#include <QUrl>

QVariant ErratumView::loadResource(int type, const QUrl& name) {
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
        return bytes;
    }
    if (page) {
        return QStringLiteral("<p>The erratum page \"%1\" cannot be shown: %2.</p>")
            .arg(path.toHtmlEscaped(), reason.toHtmlEscaped());
    }
    if (type != QTextDocument::ImageResource) {
        return QString();
    }
    // An empty answer would make the document read the file itself.
    QImage nothing(1, 1, QImage::Format_ARGB32);
    nothing.fill(Qt::transparent);
    return nothing;
}
