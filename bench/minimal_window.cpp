// SPDX-License-Identifier: MIT
// The floor of our toolkit: a plain Qt Widgets window of the same outer size
// with a menu bar and a 10 Hz dirty-rectangle animation of a 100 x 100 square
// moving 8 right and 2 up per tick, 44 ticks long; started at once, or with
// --on-click by a click on the window.
#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>
#include <QVBoxLayout>

class Canvas : public QWidget {
public:
    explicit Canvas(bool onClick) : image_(471, 311, QImage::Format_RGB32) {
        image_.fill(QColor(204, 204, 204));
        setAttribute(Qt::WA_OpaquePaintEvent);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
        if (!onClick) timer_.start(100);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        if (!timer_.isActive() && ticks_ == 0) timer_.start(100);
    }
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        for (const QRect& r : e->region()) p.drawImage(r.topLeft(), image_, r);
    }

private:
    void Step() {
        QPainter p(&image_);
        QRect wipe(x_ - 8, y_, 120, 100);
        p.fillRect(wipe, QColor(204, 204, 204));
        QRect square(x_, y_ - 2, 100, 100);
        p.fillRect(square, QColor(80, 80, 90));
        update(wipe.united(square));
        x_ += 8, y_ -= 2;
        if (++ticks_ == 44) timer_.stop();
    }
    QImage image_;
    QTimer timer_;
    int x_ = 28, y_ = 200, ticks_ = 0;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("minimal");
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar;
    bar->addMenu("Действия")->addAction("Круг");
    bar->addAction("Выход", &app, &QApplication::quit);
    layout->setMenuBar(bar);
    layout->addWidget(new Canvas(argc > 1 && QString(argv[1]) == "--on-click"));
    window.move(382, 177);
    window.resize(479, 355);
    window.show();
    return app.exec();
}
