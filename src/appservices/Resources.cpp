/*
 * Loads the program's bundled pictures and documents from the Qt resource system and describes the
 * file types it handles. Each picture or document accessor keeps its own function-local static
 * holder and passes it to a shared helper. The helper registers the resource file once, loads the
 * item on the first call, and returns the held copy after that.
 */
#include "appservices/Resources.h"

#include <QFile>
#include <QStringList>

// The resource file lives in a static library; this keeps it linked into the program.
static void InitResources() {
    // The lambda runs only on the first call, because a function-local static is initialized once.
    static const bool done = [] {
        Q_INIT_RESOURCE(folivant_resources);
        return true;
    }();
    (void)done;
}

namespace {

QPixmap HeldPicture(QPixmap& held, const char* name) {
    // A picture that fails to load stays null, so the load is tried again on the next call.
    if (held.isNull()) {
        InitResources();
        held = QPixmap(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name)));
    }
    return held;
}

struct HeldDocument {
    QByteArray content;
    bool loaded = false;
};

QByteArray ReadDocument(HeldDocument& held, const QString& fileName) {
    if (held.loaded) {
        return held.content;
    }
    // Marked first, so that a read that fails is not tried again in this run.
    held.loaded = true;
    InitResources();
    QFile file(QStringLiteral(":/documents/") + fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // A failed open leaves the content empty with loaded already true, so every later call
        // returns an empty array.
        return held.content;
    }
    held.content = file.readAll();
    return held.content;
}

}  // namespace

// Each use defines a function of that name with its own holder, and #name gives the file stem:
// cmd_FillHeight reads ":/pictures/cmd_FillHeight.png".
#define FOLIVANT_PICTURE(name)           \
    QPixmap name() {                     \
        static QPixmap held;             \
        return HeldPicture(held, #name); \
    }

FOLIVANT_PICTURE(cmd_FillHeight)
FOLIVANT_PICTURE(cmd_FillWidth)
FOLIVANT_PICTURE(GoBacksmall)
FOLIVANT_PICTURE(GoForwardsmall)
FOLIVANT_PICTURE(GoTopsmall)
FOLIVANT_PICTURE(GoBottomsmall)
FOLIVANT_PICTURE(Tamlin_Logo)

#undef FOLIVANT_PICTURE

QByteArray Manual() {
    static HeldDocument held;
    return ReadDocument(held, QStringLiteral("Manual.pdf"));
}

QByteArray Lexivara() {
    static HeldDocument held;
    return ReadDocument(held, QStringLiteral("Lexivara.pdf"));
}

QString FileType::DialogFilter() const {
    QStringList patterns;
    // Extensions ".pdf, .txt" give "*.pdf *.txt", and the result is "Name (*.pdf *.txt)"; for
    // Pdf() the result is "application/pdf (*.pdf)".
    for (const QString& extension : Extensions.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        patterns << QLatin1Char('*') + extension.trimmed();
    }
    return QStringLiteral("%1 (%2)").arg(Name, patterns.join(QLatin1Char(' ')));
}

namespace FileTypes1 {

const FileType& Pdf() {
    static const FileType pdf = [] {
        FileType type;
        type.Name = QStringLiteral("application/pdf");
        type.Extensions = QStringLiteral(".pdf");
        type.MacType = QStringLiteral("PDF ");
        type.MacCreator = QStringLiteral("prvw");
        type.MimeType = QString();
        type.Imported = true;
        type.ConformsTo = QStringLiteral("public.data, public.composite-content");
        type.UTI = QStringLiteral("com.adobe.pdf");
        return type;
    }();
    return pdf;
}

// The pointers are to statics, so they stay valid for the rest of the run.
QList<const FileType*> All() {
    return {&Pdf()};
}

}  // namespace FileTypes1
