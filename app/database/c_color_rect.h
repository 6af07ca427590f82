// CColorRect: a swatch that shows one colour with a sunken edge; a double click asks for another.
#pragma once

#include <QColor>
#include <QFrame>

namespace qav::database {

class CColorRect : public QFrame {
    Q_OBJECT
public:
    explicit CColorRect(QWidget* parent = nullptr);

    void SetColor(QColor color);
    QColor Color() const { return color_; }

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QColor color_{Qt::black};
};

}  // namespace qav::database
