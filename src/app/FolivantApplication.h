#pragma once

#include <QApplication>

/// The platform's application: the last net for a failure that escaped every handler's guard.
class FolivantApplication : public QApplication {
    Q_OBJECT
  public:
    FolivantApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
