/*
 * Writes a shell script named pdftocairo into its own folder. Each run appends its arguments to
 * the runs file, takes the page from the word after -f and the output prefix from the last
 * argument, waits while the gate file is missing, then copies page-N.tif, or page-0.tif when that
 * file is missing, to the prefix's TIFF file. The gate is open while its file exists.
 */
#include "support/GatedRenderer.h"

#include <QDir>
#include <QFile>

namespace testing_support {

GatedRenderer::GatedRenderer(const TestFolder& folder, const QString& name) : folder_(folder.MakeFolder(name)) {
    // The wait polls every 0.01 s for at most 12000 turns, which is about 120 seconds.
    const QByteArray script =
        "#!/bin/sh\n"
        "printf '%s\\n' \"$*\" >> '" +
        folder_.toUtf8() +
        "/runs'\n"
        "page=0; previous=''\n"
        "for word in \"$@\"; do\n"
        "  [ \"$previous\" = '-f' ] && page=$word\n"
        "  previous=$word; prefix=$word\n"
        "done\n"
        "i=0\n"
        "while [ ! -e '" +
        folder_.toUtf8() +
        "/gate' ] && [ $i -lt 12000 ]; do sleep 0.01; i=$((i+1)); done\n"
        "picture='" +
        folder_.toUtf8() +
        "/page-'$page'.tif'\n"
        "[ -e \"$picture\" ] || picture='" +
        folder_.toUtf8() +
        "/page-0.tif'\n"
        "cp \"$picture\" \"$prefix.tif\"\n";
    QFile file(Program());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The gate starts open, so runs finish at once until the test calls Close.
    Open();
}

QString GatedRenderer::Program() const {
    return folder_ + QStringLiteral("/pdftocairo");
}

void GatedRenderer::SetPage(int page, const QImage& picture) const {
    picture.save(folder_ + QStringLiteral("/page-%1.tif").arg(page), "TIFF");
}

void GatedRenderer::Open() const {
    QFile gate(folder_ + QStringLiteral("/gate"));
    gate.open(QIODevice::WriteOnly);
}

void GatedRenderer::Close() const {
    QFile::remove(folder_ + QStringLiteral("/gate"));
}

QStringList GatedRenderer::Runs() const {
    QFile runs(folder_ + QStringLiteral("/runs"));
    if (!runs.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(runs.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QList<int> GatedRenderer::PagesAsked() const {
    QList<int> pages;
    for (const QString& run : Runs()) {
        const QStringList words = run.split(QLatin1Char(' '));
        const qsizetype f = words.indexOf(QStringLiteral("-f"));
        // A run without -f counts as page 0, the script's own default.
        pages << (f >= 0 && f + 1 < words.size() ? words[f + 1].toInt() : 0);
    }
    return pages;
}

}  // namespace testing_support
