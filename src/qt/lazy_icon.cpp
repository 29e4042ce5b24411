#include "qt/lazy_icon.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <memory>

namespace kavio::qt {
namespace {

class LazyIconEngine : public QIconEngine {
public:
    using Maker = std::function<QImage(const QSize&)>;

    LazyIconEngine(std::shared_ptr<const Maker> make, QList<QSize> sizes)
        : m_make(std::move(make)), m_sizes(std::move(sizes))
    {
        for (const QSize& size : std::as_const(m_sizes))
            m_largest = m_largest.expandedTo(size);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return m_largest.isEmpty() ? size : size.boundedTo(m_largest);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const QSize pixels = actualSize(size, mode, QIcon::Off);
        if (pixels.isEmpty())
            return QPixmap();
        const quint64 key = (quint64(pixels.width()) << 32) | (quint64(pixels.height()) << 4) | quint64(mode);
        if (const auto found = m_pixmaps.constFind(key); found != m_pixmaps.constEnd())
            return *found;
        // Disabled and selected pictures as the style draws them from the normal one.
        QPixmap made = mode == QIcon::Normal ? QPixmap::fromImage((*m_make)(pixels))
                                             : pixmap(pixels, QIcon::Normal, QIcon::Off);
        if (mode != QIcon::Normal && !made.isNull()) {
            if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
                QStyleOption option;
                option.palette = QApplication::palette();
                made = application->style()->generatedIconPixmap(mode, made, &option);
            }
        }
        m_pixmaps.insert(key, made);
        return made;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        picture.setDevicePixelRatio(ratio);
        const QSize shown = picture.deviceIndependentSize().toSize();
        painter->drawPixmap(QRect(rect.topLeft() + QPoint((rect.width() - shown.width()) / 2,
                                                           (rect.height() - shown.height()) / 2),
                                  shown),
                            picture);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return m_sizes; }
    QIconEngine* clone() const override { return new LazyIconEngine(m_make, m_sizes); }
    QString key() const override { return QStringLiteral("KavioLazyIcon"); }
    bool isNull() override { return false; }

private:
    std::shared_ptr<const Maker> m_make;
    QList<QSize> m_sizes;
    QSize m_largest;
    QHash<quint64, QPixmap> m_pixmaps;
};

}  // namespace

QIcon LazyIcon(std::function<QImage(const QSize& devicePixels)> make, const QList<QSize>& sizes)
{
    return QIcon(new LazyIconEngine(std::make_shared<const LazyIconEngine::Maker>(std::move(make)), sizes));
}

}  // namespace kavio::qt
