#pragma once

#include <QTextBrowser>

/// The HTML view of the erratum window. An erratum page and its pictures are read only when they are
/// regular files of a size fitting their kind: a FIFO or a device in their place would hold the window
/// forever, and a huge file would fill the memory. A page refused is replaced by a line that names it; a
/// picture refused is left out.
class ErratumView : public QTextBrowser {
    Q_OBJECT
  public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override;
};
