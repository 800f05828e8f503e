#pragma once

#include <QTextBrowser>
#include <functional>
#include <optional>

class SlicedText;

/// The HTML view of the erratum window. An erratum page and its pictures are read only when they are
/// regular files of a size fitting their kind: a FIFO or a device in their place would hold the window
/// forever, and a huge file would fill the memory. A page refused is replaced by a line that names it; a
/// picture refused is left out. A page that is more than Qt lays out in a moment (see ErratumMarkup) is
/// shown as its text, after a line that says why, put into the view a slice at a time (see SlicedText).
class ErratumView : public QTextBrowser {
    Q_OBJECT
  public:
    explicit ErratumView(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;
    /// True while the text of a page shown as text is still being put into the view.
    bool Filling() const;
    /// The text shown, each long line whole.
    QString Text() const;
    void backward() override;
    void forward() override;

  protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;
    QMimeData* createMimeDataFromSelection() const override;

  private:
    /// Shows the page that `load` goes to, as its text when it is more than is laid out. The history of
    /// the view goes back and forth without doSetSource.
    void Go(const std::function<void()>& load);

    SlicedText* fill_;
    /// The page just read, when it is shown as text: what is shown.
    std::optional<QString> asText_;
};
