// The second floor of the start-up benchmark: the bare frameless window of frameless_window
// that also draws, in its first frame, the texts the program's first frame shows, in the fonts
// the program draws them with — the window's font for the page list, the title strip and the
// status bar, the memo pad's font for the page. Finding those fonts, loading them and shaping
// Japanese text with them is work no start-up of the program can leave out. The texts come
// from the UTF-8 file named by KAVIO_FLOOR_TEXT: "W text" lines in the window's font, "M text"
// lines in the memo pad's font. It runs until it is terminated.

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QStringList>
#include <QWidget>

namespace {

class TextWindow : public QWidget {
public:
    TextWindow(QStringList windowLines, QStringList memoLines)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
          m_windowLines(std::move(windowLines)),
          m_memoLines(std::move(memoLines))
    {
        // As the program asks for them.
        m_windowFont = QFont(QStringLiteral("ＭＳ Ｐゴシック"));
        m_windowFont.setPixelSize(12);
        m_memoFont = QFont(QStringLiteral("Noto Sans Mono CJK JP"), 10);
        m_memoFont.setStyleHint(QFont::Monospace);
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(m_windowFont);
        int y = 14;
        for (const QString& line : std::as_const(m_windowLines)) {
            painter.drawText(QRect(4, y - 12, 116, 14), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += 13;
        }
        painter.setFont(m_memoFont);
        y = 16;
        for (const QString& line : std::as_const(m_memoLines)) {
            painter.drawText(QRect(124, y - 14, width() - 128, 16), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += 16;
        }
    }

private:
    QStringList m_windowLines;
    QStringList m_memoLines;
    QFont m_windowFont;
    QFont m_memoFont;
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QStringList windowLines, memoLines;
    QFile text(QString::fromLocal8Bit(qgetenv("KAVIO_FLOOR_TEXT")));
    if (text.open(QIODevice::ReadOnly)) {
        for (const QString& line : QString::fromUtf8(text.readAll()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("W ")))
                windowLines.append(line.mid(2));
            else if (line.startsWith(QLatin1String("M ")))
                memoLines.append(line.mid(2));
        }
    }
    TextWindow window(windowLines, memoLines);
    window.resize(593, 330);
    window.show();
    return app.exec();
}
