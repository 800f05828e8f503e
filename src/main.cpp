#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Folivant2"));
    label.resize(700, 550);
    label.show();
    return app.exec();
}
