// Every shipped colour scheme as the window paints it, under a light and under a dark desktop
// palette: the text of the title strip, the list captions, the page rows on every priority
// colour, the selected row and the status line must stand out from what it is drawn on by a
// contrast ratio of 4.5 (WCAG's level for text), and the selected row from the other rows of its
// priority by 3 (WCAG's level for what is not text). Measured on the pixels the window draws,
// so a colour that comes from the desktop instead of the scheme is caught too.

#include "form_fixture.h"

#include "config/color_scheme.h"
#include "controls/gradient.h"
#include "controls/labels.h"
#include "controls/frame_controls.h"

#include <QDir>
#include <QHash>
#include <QPalette>

#include <cmath>
#include <functional>

using namespace kavio;
using namespace kavio::qt;
using namespace kavio::test;

namespace {

double Luminance(const QColor& c)
{
    auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast between a pixel of `with` and the same pixel of `without` where the two
// differ: the ink of the text against exactly what it is drawn on. 1 where nothing was drawn.
double InkContrast(const QImage& with, const QImage& without, const QRect& area)
{
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                best = std::max(best, Contrast(with.pixelColor(x, y), without.pixelColor(x, y)));
    return best;
}

QColor MostFrequent(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor(best);
}

// The strongest contrast of any pixel of `area` against `back`.
double StrongestAgainst(const QImage& image, const QRect& area, const QColor& back)
{
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, Contrast(image.pixelColor(x, y), back));
    return best;
}

QPalette DesktopPalette(bool dark)
{
    QPalette palette;
    if (!dark)
        return palette;
    const QColor window(45, 45, 45), text(230, 230, 230);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    return palette;
}

}  // namespace

class SchemeContrastTest : public FormFixture {
    Q_OBJECT

    QPalette m_palette;
    QStringList m_failures;

    void Check(const QString& what, double contrast, double needed)
    {
        if (contrast < needed)
            m_failures << QStringLiteral("%1: %2 (needs %3)").arg(what).arg(contrast, 0, 'f', 2).arg(needed);
    }

    QImage Picture()
    {
        QCoreApplication::processEvents();
        return m_form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QRect InForm(QWidget* widget) { return QRect(widget->mapTo(m_form.get(), QPoint(0, 0)), widget->size()); }

    // The text of a label against what is under it: the window with the text and without it.
    void CheckLabel(const QString& what, QWidget* label, const std::function<void(const QString&)>& setText,
                    const QString& text)
    {
        setText(text);
        const QImage with = Picture();
        setText(QString());
        const QImage without = Picture();
        setText(text);
        Check(what, InkContrast(with, without, InForm(label)), 4.5);
    }

private slots:
    void initTestCase()
    {
        InitTestCase();
        m_palette = QApplication::palette();
    }
    void init() { Init(); }
    void cleanup()
    {
        QApplication::setPalette(m_palette);
        Cleanup();
    }

    void everySchemeStaysReadable_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("darkDesktop");
        const QStringList schemes = QDir(QStringLiteral(KAVIO_SCHEME_SOURCE_DIR)).entryList({QStringLiteral("*.ini")});
        QVERIFY(schemes.size() >= 5);
        for (const QString& scheme : schemes)
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(scheme + (dark ? QStringLiteral(" on a dark desktop") : QString())))
                    << scheme << dark;
    }

    void everySchemeStaysReadable()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, darkDesktop);
        QApplication::setPalette(DesktopPalette(darkDesktop));
        std::filesystem::create_directories(AppFolder() + "scheme");
        for (const QString& file : QDir(QStringLiteral(KAVIO_SCHEME_SOURCE_DIR)).entryList({QStringLiteral("*.ini")}))
            WriteRaw(AppFolder() + "scheme/" + file.toStdString(),
                     ReadRaw(std::string(KAVIO_SCHEME_SOURCE_DIR) + file.toStdString()));
        WriteSettings("[Window]\r\nScheme=" + scheme.toStdString() + "\r\n");
        Start();
        m_form->resize(593, 330);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Five pages, one of each priority, titled with strokes of both kinds.
        while (Pages().Count() < 5)
            m_form->Action(QStringLiteral("AddNewPage"))->trigger();
        const char* priorities[] = {"HighestPriority", "HighPriority", "NormalPriority", "LowPriority", "LowestPriority"};
        for (int i = 0; i < 5; ++i) {
            m_form->cPageList->SetItemIndex(i);
            m_form->Action(QString::fromLatin1(priorities[i]))->trigger();
            Pages().SetTitle(i, Sj("重要度 Wg"));
        }
        m_form->RunIdle();
        m_form->TimerTimer();
        m_failures.clear();

        CheckLabel(QStringLiteral("title strip"), m_form->PageTitle,
                   [this](const QString& t) { m_form->PageTitle->setText(t); }, m_form->PageTitleText());
        for (int state : {0, 1}) {
            m_form->SetListState(state);
            const QString caption = m_form->PBCaption->text();
            CheckLabel(QStringLiteral("list caption ") + caption, m_form->PBCaption,
                       [this](const QString& t) { m_form->PBCaption->setText(t); }, caption);
        }
        m_form->SetListState(0);
        m_form->HintLabel->setText(QStringLiteral("ヒント Wg"));
        for (TBevelLabel* label : {m_form->CaretInfo, m_form->LengthInfo, m_form->TimerLabel}) {
            // Kept at its size without its text, so that nothing beside it moves.
            label->SetAutoSize(false);
            CheckLabel(QStringLiteral("status line ") + label->text(), label,
                       [label](const QString& t) { label->setText(t); }, label->text());
        }
        CheckLabel(QStringLiteral("status line hint"), m_form->HintLabel,
                   [this](const QString& t) { m_form->HintLabel->setText(t); }, QStringLiteral("ヒント Wg"));

        // The rows, each priority selected in turn: the text on its row's colour, and the selected
        // row against the colour the same priority has while not selected.
        QWidget* rows = m_form->cPageList->viewport();
        m_form->cPageList->SetItemIndex(-1);
        QCoreApplication::processEvents();
        const QImage plain = rows->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int i = 0; i < 5; ++i) {
            const QRect row = m_form->cPageList->ItemRect(i);
            const QColor back = MostFrequent(plain, row);
            Check(QStringLiteral("row of priority %1").arg(i + 1), StrongestAgainst(plain, row, back), 4.5);
            m_form->cPageList->SetItemIndex(i);
            QCoreApplication::processEvents();
            const QImage selected = rows->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QColor selectedBack = MostFrequent(selected, row);
            Check(QStringLiteral("selected row of priority %1").arg(i + 1), StrongestAgainst(selected, row, selectedBack), 4.5);
            // Where no text is drawn (the two columns before it), so that the selection itself
            // is measured, not the text on it.
            Check(QStringLiteral("selected row of priority %1 against the others").arg(i + 1),
                  StrongestAgainst(selected, QRect(row.left(), row.top(), 2, row.height()), back), 3);
        }
        QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(SchemeContrastTest)
#include "scheme_contrast_test.moc"
