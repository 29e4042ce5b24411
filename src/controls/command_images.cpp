/*
 * Draws the command, title-button and window-state icons with QPainter: each painter function
 * draws in its own logical units using the shared colours below, and drawIcon renders it at 1x, 2x
 * and 4x into one QIcon. CommandImage picks a drawing by index, TitleButtonImage by button,
 * FormStateImage by state. InkShowsOn tells whether the dark ink keeps enough contrast on a
 * background, and WithLightInk turns the dark grey strokes of a rendered picture light while
 * leaving coloured and white parts alone.
 */
#include "controls/command_images.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kavio::qt {

namespace {

// Outlines run along pixel centres (x.5), so a one-unit pen covers whole pixels at every scale.
const QColor kInk(64, 64, 64);
const QColor kAccent(36, 116, 204);
const QColor kAccentLight(196, 222, 248);
const QColor kPaper(255, 255, 255);
const QColor kFolder(240, 196, 84);
const QColor kFolderFront(250, 218, 130);
const QColor kStop(204, 52, 40);

using Painting = std::function<void(QPainter&)>;

// Each scale gets its own pixmap and a scaled painter, so one drawing fills size*scale pixels; for
// size 16 the pixmaps are 16, 32 and 64 square. The painter ends before addPixmap so the pixmap is
// complete.
QIcon drawIcon(int size, const Painting& paint)
{
    QIcon icon;
    for (int scale : {1, 2, 4}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        paint(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Square caps and mitre joins keep corners sharp and let lines reach their end points; round caps
// suit the thick curved strokes.
QPen inkPen(qreal width = 1.0, const QColor& color = kInk)
{
    return QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

QPen roundPen(qreal width, const QColor& color)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The pen and brush stay set afterwards, so later drawing that wants neither must reset them.
void shape(QPainter& p, const QPainterPath& path, const QColor& fill, const QColor& stroke = kInk)
{
    p.setPen(inkPen(1.0, stroke));
    p.setBrush(fill);
    p.drawPath(path);
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

// A sheet of paper with a folded top-right corner and a few text lines.
void page(QPainter& p, qreal l, qreal t, qreal r, qreal b, int lines = 3,
          const QColor& lineColor = kAccent)
{
    // The fold cuts a 3-unit triangle from the top-right corner, and the polyline draws its crease
    // without fill. Text lines start 4 below the top, 2 apart, and stop one unit above the bottom:
    // for t = 5.5, b = 15.5 and four lines, y = 9.5, 11.5 and 13.5 are drawn and 15.5 ends the
    // loop. The line at i == lines - 1 is 2 units shorter.
    const qreal fold = 3;
    shape(p, polygon({{l, t}, {r - fold, t}, {r, t + fold}, {r, b}, {l, b}}), kPaper);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(r - fold, t), QPointF(r - fold, t + fold), QPointF(r, t + fold)}));
    p.setPen(inkPen(1.0, lineColor));
    for (int i = 0; i < lines; ++i) {
        const qreal y = t + 4 + 2 * i;
        if (y >= b - 1)
            break;
        p.drawLine(QPointF(l + 2, y), QPointF(r - 2 - (i == lines - 1 ? 2 : 0), y));
    }
}

void plus(QPainter& p, qreal cx, qreal cy, qreal arm, const QColor& color = kAccent)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Two bars 2 units thick cross at (cx, cy), each 2*arm long.
    p.drawRect(QRectF(cx - arm, cy - 1, 2 * arm, 2));
    p.drawRect(QRectF(cx - 1, cy - arm, 2, 2 * arm));
}

void cross(QPainter& p, qreal l, qreal t, qreal r, qreal b, qreal width, const QColor& color)
{
    // Flat caps keep the strokes inside the given corners instead of running past them.
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(l, t), QPointF(r, b));
    p.drawLine(QPointF(r, t), QPointF(l, b));
}

// A vertical arrow, pointing up; the caller mirrors it for down.
void arrowUp(QPainter& p)
{
    shape(p, polygon({{8, 1.5}, {14.5, 8}, {10.5, 8}, {10.5, 14.5}, {5.5, 14.5}, {5.5, 8}, {1.5, 8}}),
          kAccent);
}

void clipboard(QPainter& p, qreal l, qreal t, qreal r, qreal b)
{
    shape(p, polygon({{l, t + 1}, {r, t + 1}, {r, b}, {l, b}}), kFolderFront);
    // The clip is a 5-unit dark tab centred on the board, straddling the board's top edge at t +
    // 1.
    const qreal mid = (l + r) / 2;
    shape(p, polygon({{mid - 2.5, t - 0.5}, {mid + 2.5, t - 0.5}, {mid + 2.5, t + 2}, {mid - 2.5, t + 2}}),
          kInk);
}

// A curved arrow turning back to the left; mirrored for redo.
void undoArrow(QPainter& p)
{
    // The stroke ends at (6, 5.5), inside the arrowhead whose base stands at x = 6.8, so curve and
    // head join without a gap.
    QPainterPath curve;
    curve.moveTo(13, 13.5);
    curve.cubicTo(15, 8, 11.5, 5.5, 6, 5.5);
    p.setPen(roundPen(2.2, kAccent));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawPolygon(QPolygonF({QPointF(0.8, 5.5), QPointF(6.8, 0.8), QPointF(6.8, 10.2)}));
}

void gear(QPainter& p)
{
    const QPointF c(8, 8);
    const int teeth = 8;
    QPolygonF outline;
    for (int i = 0; i < teeth * 4; ++i) {
        // Each tooth: two points on the tip circle, two on the root circle.
        const double angle = (i - 0.5) * M_PI * 2 / (teeth * 4) + M_PI / (teeth * 4);
        const double radius = (i % 4 == 0 || i % 4 == 1) ? 7.3 : 5.2;
        outline << c + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    QPainterPath body;
    body.addPolygon(outline);
    body.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, 2.2, 2.2);
    // Subtracting the hole leaves a ring, so the background shows through the centre.
    shape(p, body.subtracted(hole), QColor(120, 120, 120));
}

void wrench(QPainter& p)
{
    QPainterPath handle;
    handle.moveTo(3, 13);
    handle.lineTo(9, 7);
    QPainterPathStroker stroker;
    stroker.setWidth(3.4);
    stroker.setCapStyle(Qt::RoundCap);
    // The stroker turns the handle line into a filled outline so it can be united with the head.
    QPainterPath tool = stroker.createStroke(handle);
    QPainterPath head;
    head.addEllipse(QPointF(10.5, 5.5), 4.2, 4.2);
    tool = tool.united(head);
    // The jaw opening, turned along the handle.
    QPainterPath jaw;
    // The slot is 3.2 wide and 5 deep above the origin; moving the origin to the head's centre and
    // turning it 45° cuts it into the head's upper right, away from the handle. simplified then
    // merges the overlapping parts so the outline is drawn once.
    jaw.addRect(QRectF(-1.6, -5, 3.2, 5));
    QTransform turn;
    turn.translate(10.5, 5.5);
    turn.rotate(45);
    tool = tool.subtracted(turn.map(jaw));
    shape(p, tool.simplified(), kAccent);
}

// The case comments name each picture; any other index leaves the pixmap transparent.
void paintCommand(QPainter& p, int index)
{
    switch (index) {
    case 0: {  // SetTitle: a title letter and a pen
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRect(QRectF(1, 1, 10, 2));
        p.drawRect(QRectF(5, 1, 2, 11));
        QPainterPath pen = polygon({{8, 15}, {8.5, 12.5}, {13.5, 7.5}, {15.5, 9.5}, {10.5, 14.5}});
        shape(p, pen, kAccent);
        break;
    }
    case 1: arrowUp(p); break;
    case 2:
        // Mirrors about y = 8, mapping y to 16 - y, so the up arrow points down.
        p.translate(0, 16);
        p.scale(1, -1);
        arrowUp(p);
        break;
    case 3: {  // PageListLeft: a window with its list on the left
        shape(p, polygon({{1.5, 2.5}, {14.5, 2.5}, {14.5, 13.5}, {1.5, 13.5}}), kPaper);
        shape(p, polygon({{1.5, 2.5}, {6.5, 2.5}, {6.5, 13.5}, {1.5, 13.5}}), kAccent);
        p.setPen(inkPen(1.0, kPaper));
        for (qreal y : {5.5, 7.5, 9.5})
            p.drawLine(QPointF(3, y), QPointF(5, y));
        p.setPen(inkPen(1.0, QColor(160, 160, 160)));
        for (qreal y : {5.5, 7.5, 9.5, 11.5})
            p.drawLine(QPointF(8.5, y), QPointF(12.5, y));
        break;
    }
    case 4: {  // Cut: scissors
        p.setPen(roundPen(1.6, kInk));
        p.drawLine(QPointF(5.6, 10), QPointF(11, 1.5));
        p.drawLine(QPointF(10.4, 10), QPointF(5, 1.5));
        p.setPen(inkPen(1.6, kAccent));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.3, 12.2), 2.3, 2.3);
        p.drawEllipse(QPointF(11.7, 12.2), 2.3, 2.3);
        break;
    }
    case 5:  // Copy: two sheets
        page(p, 1.5, 0.5, 9.5, 11.5, 2, QColor(160, 160, 160));
        page(p, 5.5, 4.5, 14.5, 15.5, 4);
        break;
    case 6:  // Paste: a sheet on a clipboard
        clipboard(p, 1.5, 1.5, 11.5, 14.5);
        page(p, 6.5, 5.5, 14.5, 15.5, 4);
        break;
    case 7: undoArrow(p); break;
    case 8:
        // Maps x to 16 - x, so the undo arrow turns to face right.
        p.translate(16, 0);
        p.scale(-1, 1);
        undoArrow(p);
        break;
    case 9:  // RemovePage: a sheet struck out
        page(p, 1.5, 0.5, 11.5, 14.5, 4, QColor(160, 160, 160));
        cross(p, 8, 8, 15, 15, 2.2, kStop);
        break;
    case 10: {  // FileOpen: an open folder
        shape(p, polygon({{0.5, 2.5}, {5.5, 2.5}, {7, 4.5}, {13.5, 4.5}, {13.5, 13.5}, {0.5, 13.5}}),
              kFolder);
        shape(p, polygon({{0.5, 13.5}, {3, 7.5}, {15.5, 7.5}, {13.5, 13.5}}), kFolderFront);
        break;
    }
    case 11: {  // FileSaveAs: a diskette
        shape(p, polygon({{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}}), kAccent);
        shape(p, polygon({{4.5, 1.5}, {11.5, 1.5}, {11.5, 5.5}, {4.5, 5.5}}), kAccentLight);
        shape(p, polygon({{3.5, 8.5}, {12.5, 8.5}, {12.5, 14.5}, {3.5, 14.5}}), kPaper);
        p.setPen(inkPen(1.0, QColor(160, 160, 160)));
        p.drawLine(QPointF(5, 10.5), QPointF(11, 10.5));
        p.drawLine(QPointF(5, 12.5), QPointF(11, 12.5));
        break;
    }
    case 12: wrench(p); break;
    case 13: {  // ShadeDisable: a window rolling up to its title bar
        shape(p, polygon({{1.5, 1.5}, {14.5, 1.5}, {14.5, 14.5}, {1.5, 14.5}}), kPaper);
        shape(p, polygon({{1.5, 1.5}, {14.5, 1.5}, {14.5, 4.5}, {1.5, 4.5}}), kAccent);
        shape(p, polygon({{8, 6.5}, {11.5, 10}, {9.5, 10}, {9.5, 13}, {6.5, 13}, {6.5, 10}, {4.5, 10}}),
              kInk);
        break;
    }
    case 14: gear(p); break;
    case 15: {  // About: information
        p.setPen(inkPen(1.0, kAccent.darker(130)));
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(8, 8), 7, 7);
        p.setPen(Qt::NoPen);
        p.setBrush(kPaper);
        p.drawRect(QRectF(7, 3, 2, 2));
        p.drawRect(QRectF(7, 6, 2, 7));
        break;
    }
    case 16: {  // HelpContents: a question mark
        p.setPen(inkPen(1.0, kInk));
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(8, 8), 7, 7);
        QPainterPath hook;
        hook.moveTo(5.2, 6);
        hook.cubicTo(5.2, 2.6, 10.8, 2.6, 10.8, 5.8);
        hook.cubicTo(10.8, 7.8, 8, 7.8, 8, 10);
        p.setPen(QPen(kAccent, 2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(hook);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRect(QRectF(7, 11, 2, 2));
        break;
    }
    default: break;
    }
}

void maximizeGlyph(QPainter& p)
{
    p.setPen(inkPen());
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 1.5, 9, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRect(QRectF(1, 1, 10, 3));
}

void restoreGlyph(QPainter& p)
{
    p.setPen(inkPen());
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(3.5, 3), QPointF(3.5, 0.5), QPointF(10.5, 0.5), QPointF(10.5, 7.5),
                              QPointF(9, 7.5)}));
    p.drawRect(QRectF(1.5, 3.5, 7, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRect(QRectF(1, 3, 8, 2.5));
}

// The switch has no default, so a value not listed yields a transparent icon.
void paintTitleButton(QPainter& p, TitleButton button)
{
    switch (button) {
    case TitleButton::NewPage:
        page(p, 1.5, 0.5, 9.5, 11.5, 0);
        plus(p, 8, 8, 3);
        break;
    case TitleButton::PasteNewPage:
        clipboard(p, 1.5, 1.5, 9.5, 11.5);
        plus(p, 8, 8, 3);
        break;
    case TitleButton::CopyPage:
        page(p, 0.5, 0.5, 7.5, 8.5, 0);
        page(p, 3.5, 3.5, 10.5, 11.5, 0);
        break;
    case TitleButton::Hide:
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRect(QRectF(2, 8, 8, 2));
        break;
    case TitleButton::Maximize: maximizeGlyph(p); break;
    case TitleButton::Exit: cross(p, 2, 2, 10, 10, 1.8, kInk); break;
    }
}

}  // namespace

QIcon CommandImage(int index)
{
    // An index out of range gives a null QIcon rather than a blank picture.
    if (index < 0 || index >= kCommandImageCount)
        return QIcon();
    return drawIcon(kCommandImageSize, [index](QPainter& p) { paintCommand(p, index); });
}

QIcon TitleButtonImage(TitleButton button)
{
    return drawIcon(kTitleButtonImageSize, [button](QPainter& p) { paintTitleButton(p, button); });
}

QIcon FormStateImage(int state)
{
    switch (state) {
    case 0: return drawIcon(kTitleButtonImageSize, maximizeGlyph);
    case 1: return drawIcon(kTitleButtonImageSize, restoreGlyph);
    default: return QIcon();
    }
}

namespace {

double Luminance(const QColor& c)
{
    auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

}  // namespace

bool InkShowsOn(const QColor& background)
{
    const double ink = Luminance(kInk);
    const double back = Luminance(background);
    // Contrast ratio against the ink: on white (1.05) / (0.101) ≈ 10.4, so true; on black (0.101)
    // / (0.05) ≈ 2.0, so false.
    return (std::max(ink, back) + 0.05) / (std::min(ink, back) + 0.05) >= 3.0;
}

QPixmap WithLightInk(const QPixmap& picture)
{
    // ARGB32 lets each scan line be read as one QRgb per pixel.
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(line[x]);
            // The grey of the strokes and their smoothed edges; the accent and folder colours
            // and the white paper stay as they are.
            if (c.alpha() == 0 || c.hsvSaturation() > 40 || c.value() >= 128)
                continue;
            // Inverts each channel and keeps alpha: kInk (64, 64, 64) becomes (191, 191, 191). The
            // accent, saturation about 210, and the grey 160 lines, value 160, are skipped by the
            // test above.
            line[x] = qRgba(255 - c.red(), 255 - c.green(), 255 - c.blue(), c.alpha());
        }
    }
    QPixmap light = QPixmap::fromImage(image);
    // Keeping the device pixel ratio lays the result out at the same size as `picture`.
    light.setDevicePixelRatio(picture.devicePixelRatio());
    return light;
}

}  // namespace kavio::qt
