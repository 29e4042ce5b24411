#pragma once

#include <QColor>
#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>

namespace kavio::qt {

// The look of a splitter's band.
enum class TCuteBandType { cbtNormal, cbtNetscape, cbtJust, cbtOrangeLED, cbtGreenLED, cbtBlueLED };

// A splitter between two widgets whose handle carries a band in its middle: a grip that lights
// up under the mouse and, when clicked, collapses the neighbour (one of the two widgets, on
// either side) to MinSize across the splitter, or gives it back the size it had before. A drag
// on the handle moves it as usual; one that leaves the neighbour at its least size counts as a
// collapse, so the next click gives the size back. With BandVisible off the handle is plain.
class TCuteSplitter : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kDefaultThickness = 7;
    static constexpr int kDefaultBandWidth = 118;
    static constexpr int kDefaultMinSize = 30;

    explicit TCuteSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    TCuteBandType BandType() const { return m_bandType; }
    void SetBandType(TCuteBandType type);
    bool BandVisible() const { return m_bandVisible; }
    void SetBandVisible(bool visible);
    // The band's length along the splitter, in pixels.
    int BandWidth() const { return m_bandWidth; }
    void SetBandWidth(int pixels);
    // The size across the splitter a band click collapses the neighbour to.
    int MinSize() const { return m_minSize; }
    void SetMinSize(int pixels) { m_minSize = pixels; }
    QWidget* Neighbour() const { return m_neighbour; }
    void SetNeighbour(QWidget* neighbour);

    // The handle between the two widgets, where the band is; null before there are two.
    QSplitterHandle* BandHandle() const;
    // The band in the handle's coordinates: centred along the handle, BandWidth long, across
    // its whole thickness; the whole handle when BandWidth is not shorter than it.
    QRect BandRect() const;
    // The mouse is over the band.
    bool Hot() const { return m_hot; }

    // The neighbour's width (beside a vertical handle) or height; -1 without a neighbour.
    int NeighbourSize() const;
    // The neighbour is at its least size: a click gives its size back.
    bool Collapsed() const;
    // What a click on the band does: collapse the neighbour, or give back its size.
    void BandClick();

    struct TBandColors {
        QColor Mark;
        QColor Background;
    };
    // The colours of the marks and arrows, and of the band's inside, at rest or lit.
    TBandColors BandColors(bool hot) const;

signals:
    // The neighbour was collapsed or given its size back by a click on the band.
    void bandClicked();

protected:
    QSplitterHandle* createHandle() override;

private:
    friend class TCuteSplitterHandle;
    void SetHot(bool hot);
    void PaintBand(QPainter& painter, const QSplitterHandle& handle) const;

    TCuteBandType m_bandType = TCuteBandType::cbtNormal;
    bool m_bandVisible = true;
    int m_bandWidth = kDefaultBandWidth;
    int m_minSize = kDefaultMinSize;
    QPointer<QWidget> m_neighbour;
    bool m_hot = false;
    int m_remembered = 0;  // the neighbour's size before the last collapse
    int m_floor = kDefaultMinSize;  // the least size the neighbour took when collapsed
};

// The handle of a TCuteSplitter: the platform's splitter handle with the band painted over it.
class TCuteSplitterHandle : public QSplitterHandle {
    Q_OBJECT
public:
    TCuteSplitterHandle(Qt::Orientation orientation, TCuteSplitter* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TCuteSplitter* Cute() const { return static_cast<TCuteSplitter*>(splitter()); }
    bool InBand(const QPoint& pos) const;
    void Track(const QPoint& pos);

    QCursor m_savedCursor;
    bool m_pressedInBand = false;
    QPoint m_pressPos;
};

}  // namespace kavio::qt
