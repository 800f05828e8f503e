#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QTextEdit>

/// The single lookup window: a word field, a check box for the Latin tool and a text area for the
/// definition found. Others show it, shrink it to a strip, run its search and write its word field.
class DictionaryAppWindow : public QMainWindow {
    Q_OBJECT
  public:
    /// The one lookup window; made, opened and shown when none is open.
    static DictionaryAppWindow* Instance();
    /// The open lookup window; nullptr when none is open.
    static DictionaryAppWindow* Existing();

    ~DictionaryAppWindow() override;

    /// Makes the window visible and brings it to the front.
    void Show();
    /// Shrinks the window to a 50-point strip (keeping its height in MyHeight) and brings the active
    /// main window to the front with the focus in its search field.
    void Minimize();
    /// Looks up the text of the word field.
    void Search();

    QLineEdit* TF = nullptr;
    QCheckBox* LatinWordCB = nullptr;
    QTextEdit* TA = nullptr;
    /// The height before the last Minimize.
    int MyHeight = 0;

    void Event_Open();
    void Event_Close();
    /// Tab and Return in the word field; true when the key was taken.
    bool TF_KeyDown(int key);

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    DictionaryAppWindow();
    int Height() const;
    void SetHeight(int height);
    int MenuBarHeight() const;
    bool closed_ = false;
};
