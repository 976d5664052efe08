// The baseline of the start-up benchmark: a plain Qt main window with a
// menu bar and an MDI area, shown maximised, started the way the program is.

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("星桥财富终端"));
    for (const char* title : {"报价(&Q)", "分析(&A)", "资讯(&I)", "工具(&T)", "窗口(&W)", "帮助(&H)"})
        window.menuBar()->addMenu(QString::fromUtf8(title))->addAction(QStringLiteral("退出"), &app, &QApplication::quit);
    window.setCentralWidget(new QMdiArea);
    // The program fills the screen's work area when maximised, with or
    // without a window manager; without one, Qt's maximise is only a hint and
    // the window would keep its default size, a fraction of the pixels the
    // program paints.
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    return app.exec();
}
