// SPDX-License-Identifier: MIT
// The same window and animation as veltrano's, written as a plain Qt Widgets
// program would be: a menu bar, a drawing area backed by a QImage, the six
// frames read from the current directory, and at 10 Hz the wipe of 120 x 100
// pixels, the next frame, the 2-pixel ramp line and an update() of the
// changed box, drawn with QPainter. The run starts with a click on the
// drawing area (or at once without --on-click) and stops by veltrano's rule.
//     qt_window [--on-click] [WIDTH HEIGHT]    (the window's inner size)
#include "app/FrameFiles.h"

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

const QColor kWindow(204, 204, 204);

class Canvas : public QWidget {
public:
    explicit Canvas(bool onClick) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_StaticContents);
        for (int k = 0; k < 6; ++k)
            frames_[k] = QImage(kFrameFiles[k]).convertToFormat(QImage::Format_RGB32);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        startAtShow_ = !onClick;
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        QImage next(size(), QImage::Format_RGB32);
        next.fill(kWindow);
        QPainter(&next).drawImage(0, 0, image_);
        image_ = next;
        if (startAtShow_) {
            startAtShow_ = false;
            QTimer::singleShot(0, this, [this] { Start(); });
        }
    }
    void mousePressEvent(QMouseEvent*) override {
        if (!timer_.isActive()) Start();
    }
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        for (const QRect& r : e->region()) p.drawImage(r.topLeft(), image_, r);
    }

private:
    QLine Ramp() const { return QLine(20, 320, width() - 20, 320 - (width() - 40) / 4); }
    void DrawRamp(QPainter& p) {
        p.setPen(QPen(QColor(0, 170, 0), 2));
        p.drawLine(Ramp());
    }
    void Start() {
        frame_ = 0, x_ = 0, y_ = 0;
        QPainter p(&image_);
        DrawRamp(p);
        p.drawImage(20, 200, frames_[0]);
        update(QRect(Ramp().p1(), Ramp().p2()).normalized().adjusted(-2, -2, 2, 2));
        update(20, 200, 100, 100);
        timer_.start(100);
    }
    void Tick() {
        QPainter p(&image_);
        p.fillRect(wipe_, kWindow);
        frame_ = (frame_ + 1) % 6;
        const QRect changed = wipe_;
        wipe_ = QRect(x_ + 20, 200 - y_, 120, 100);
        x_ += 8;
        p.drawImage(x_ + 20, 200 - y_, frames_[frame_]);
        const QRect drawn(x_ + 20, 200 - y_, 100, 100);
        y_ += 2;
        DrawRamp(p);
        update(changed.united(drawn));
        if (width() < x_ + 125) timer_.stop();
    }
    QImage image_, frames_[6];
    QTimer timer_;
    QRect wipe_{20, 20, 110, 110};
    int frame_ = 0, x_ = 0, y_ = 0;
    bool startAtShow_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("qt");
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar;
    QMenu* actions = bar->addMenu("Действия");
    actions->addAction("Круг");
    actions->addAction("Показать Круг[1]");
    actions->addAction("Крутить круг");
    bar->addAction("Выход", &app, &QApplication::quit);
    layout->setMenuBar(bar);
    const bool onClick = argc > 1 && QString(argv[1]) == "--on-click";
    layout->addWidget(new Canvas(onClick));
    window.move(382, 177);
    window.resize(479, 355);
    if (argc > 2 + onClick) window.resize(atoi(argv[1 + onClick]), atoi(argv[2 + onClick]));
    window.show();
    return app.exec();
}
