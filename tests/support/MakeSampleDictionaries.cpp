// make_sample_dictionaries <target-folder>: writes a sample "DictionaryGroupFolder" into the folder, for
// trying the program out and for the end-to-end tests.
#include "support/SampleDictionaries.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    // Fonts and PDF writing need a GUI application, but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: make_sample_dictionaries <target-folder>\n");
        return 2;
    }
    const QString written = sample_data::WriteSampleDictionaryGroups(arguments.at(1));
    if (written.isEmpty()) {
        std::fprintf(stderr, "make_sample_dictionaries: the sample dictionaries could not be written\n");
        return 1;
    }
    std::printf("%s\n", qPrintable(written));
    return 0;
}
