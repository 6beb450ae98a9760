// A bare Qt WebEngine window on one address, so the viewer harness can be checked on the
// web view's own engine (Chromium 102) by check.mjs.
#include <QApplication>
#include <QWebEngineView>
#include <QUrl>
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(1280, 800);
    view.load(QUrl(QString::fromUtf8(argv[1])));
    view.show();
    return app.exec();
}
