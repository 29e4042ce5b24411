#pragma once

#include <QColor>
#include <QComboBox>

#include <functional>

namespace kavio::qt {

// A drop-down list of colours: "なし" (no colour, an invalid QColor), the sixteen basic colours,
// four more (money green, sky blue, cream, medium grey), and "その他..." which asks for any
// colour with the colour dialog. A colour that is none of these is shown as an entry of its own.
class TColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColorBox(QWidget* parent = nullptr);

    QColor Color() const;
    // Selects `color` without raising colorChanged.
    void SetColor(const QColor& color);

    // How "その他..." asks for a colour; the colour dialog unless replaced (tests). An invalid
    // answer means the user cancelled.
    void SetColorPicker(std::function<QColor(const QColor& start)> picker) { m_picker = std::move(picker); }

signals:
    // The user chose another colour.
    void colorChanged(const QColor& color);

private:
    int IndexOf(const QColor& color) const;
    void Chosen(int index);

    std::function<QColor(const QColor&)> m_picker;
    int m_last = 0;
    bool m_setting = false;
};

}  // namespace kavio::qt
