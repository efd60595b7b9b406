// Reference for the start-up benchmark: an empty Qt dialog started the same
// way as the program (same toolkit, same platform plug-in, same display).
#include <QApplication>
#include <QDialog>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QDialog window;
    window.setWindowTitle(QStringLiteral("EmptyReference"));
    window.resize(1280, 768);
    window.show();
    return app.exec();
}
