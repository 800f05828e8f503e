#pragma once

#include <QLineEdit>
#include <QString>

/// The find field: a line field that shows a short notice at its right end, inside its frame and left of
/// its clear button, in the grey of a placeholder: how far a find has come, or that it found nothing. The
/// typed text keeps the rest of the field.
class FindField : public QLineEdit {
    Q_OBJECT
  public:
    explicit FindField(QWidget* parent = nullptr);

    /// Shows that notice in place of the one before; the empty text shows none.
    void ShowNotice(const QString& notice);
    QString Notice() const { return notice_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont NoticeFont() const;

    QString notice_;
};
