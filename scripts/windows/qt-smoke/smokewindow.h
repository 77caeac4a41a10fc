#pragma once

#include <QtWidgets/QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class SmokeWindow;
}

// A form from Designer (uic), text from a resource (rcc) and a signal of
// its own (moc): the three code generators of a Qt build in one window.
class SmokeWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SmokeWindow(QWidget *pParent = nullptr);
    ~SmokeWindow() override;

    QLabel *greeting() const;
    QPushButton *counter() const;
    int count() const { return m_nCount; }

    // Pixels of the widget, as painted, that differ from its background:
    // zero when text should be there but no font was found.
    static int inkPixels(QWidget *pWidget);

signals:
    void countChanged(int nCount);

private:
    std::unique_ptr<Ui::SmokeWindow> m_pUi;
    int m_nCount = 0;
};
