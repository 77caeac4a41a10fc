#include "smokewindow.h"

#include "ui_smokewindow.h"

#include <QtCore/QFile>
#include <QtGui/QImage>

#include <cstdlib>

SmokeWindow::SmokeWindow(QWidget *pParent)
    : QWidget(pParent)
    , m_pUi(new Ui::SmokeWindow)
{
    m_pUi->setupUi(this);
    QFile greeting(QStringLiteral(":/smoke/greeting.txt"));
    if (greeting.open(QIODevice::ReadOnly))
        m_pUi->greeting->setText(QString::fromUtf8(greeting.readAll()));
    connect(m_pUi->counter, &QPushButton::clicked, this, [this] { emit countChanged(++m_nCount); });
}

SmokeWindow::~SmokeWindow() = default;

QLabel *SmokeWindow::greeting() const
{
    return m_pUi->greeting;
}

QPushButton *SmokeWindow::counter() const
{
    return m_pUi->counter;
}

int SmokeWindow::inkPixels(QWidget *pWidget)
{
    const QRgb background = pWidget->palette().color(pWidget->backgroundRole()).rgb();
    QImage image(pWidget->size(), QImage::Format_RGB32);
    image.fill(background);
    pWidget->render(&image);
    int nInk = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int nDistance = std::abs(qRed(pixel) - qRed(background))
                + std::abs(qGreen(pixel) - qGreen(background)) + std::abs(qBlue(pixel) - qBlue(background));
            if (nDistance > 96)
                ++nInk;
        }
    }
    return nInk;
}
