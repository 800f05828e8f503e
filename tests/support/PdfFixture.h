#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

namespace testing_support {

/// Writes a PDF with one page per text; each page carries its text as real (findable, extractable) text,
/// one line per "\n". Returns false when the file could not be written.
bool WriteTextPdf(const QString& path, const QStringList& pageTexts);

}  // namespace testing_support
