// Every dialog at scale 2 (QT_SCALE_FACTOR=2, set before the application starts): each label
// shown gets at least the room its text needs, so nothing is clipped where the font in use is
// wider than the design font, and the tool dialog's explanations are shown whole.

#include "config/app_settings.h"
#include "support/paths_in.h"
#include "dialogs/about_dialog.h"
#include "dialogs/book_shortcut_dialog.h"
#include "dialogs/delete_book_dialog.h"
#include "dialogs/editor_setting_dialog.h"
#include "dialogs/library_search_dialog.h"
#include "dialogs/page_title_dialog.h"
#include "dialogs/preference_dialog.h"
#include "dialogs/tool_dialogs.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QLabel>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <memory>

using namespace kavio;
using namespace kavio::qt;
using kavio::test::PathsIn;
using kavio::test::TempDir;
using kavio::test::WriteRaw;

namespace {

using DialogFactory = std::function<std::unique_ptr<QDialog>()>;

// The labels of `dialog` that are shown and whose text does not fit the room they were given.
QStringList ClippedLabels(const QDialog& dialog)
{
    QStringList clipped;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&dialog) || label->text().isEmpty())
            continue;
        const QSize room = label->size();
        const QSize needed = label->wordWrap() && label->hasHeightForWidth()
                                 ? QSize(label->minimumSizeHint().width(), label->heightForWidth(room.width()))
                                 : label->sizeHint();
        if (needed.width() > room.width() || needed.height() > room.height())
            clipped << QStringLiteral("\"%1\" needs %2×%3, has %4×%5")
                           .arg(label->text())
                           .arg(needed.width())
                           .arg(needed.height())
                           .arg(room.width())
                           .arg(room.height());
    }
    return clipped;
}

// Every page of every tab widget in turn: labels on a hidden page are never laid out.
QStringList ClippedLabelsOnEveryPage(QDialog& dialog)
{
    QStringList clipped = ClippedLabels(dialog);
    for (QTabWidget* tabs : dialog.findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            for (const QString& label : ClippedLabels(dialog))
                if (!clipped.contains(label))
                    clipped << tabs->tabText(i) + QStringLiteral(": ") + label;
        }
    }
    return clipped;
}

}  // namespace

Q_DECLARE_METATYPE(DialogFactory)

class DialogLayoutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> m_dir;
    TPaths m_paths;
    QTreeWidget m_toolList;

private slots:
    void initTestCase()
    {
        // The scale must be in force, or the test proves nothing about scaled screens.
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        m_dir = std::make_unique<TempDir>();
        std::filesystem::create_directories(*m_dir / "personal");
        std::filesystem::create_directories(*m_dir / "scheme");
        m_paths = PathsIn(*m_dir / "personal/");
        m_paths.SchemeDir = *m_dir / "scheme/";
        WriteRaw(m_paths.SettingsFile, "[Tools]\r\nwc\t/usr/bin/wc|-l \"$TEXT\" #WAIT #REDIR\r\n");
    }

    void cleanupTestCase() { m_dir.reset(); }

    // Catches a label cut short (or cut off at the bottom) by a fixed design size or a layout
    // that does not grow to its contents.
    void noLabelIsClipped_data()
    {
        QTest::addColumn<DialogFactory>("make");
        const TAppSettings settings;
        QTest::newRow("about") << DialogFactory([settings] { return std::make_unique<TKavioAbout>(settings); });
        QTest::newRow("book shortcut") << DialogFactory([settings] {
            return std::make_unique<TKavioBookShortCutDlg>(TShortCut(0), QList<QAction*>(), settings);
        });
        QTest::newRow("delete book") << DialogFactory([] {
            auto dialog = std::make_unique<TKavioDeleteCommandDialog>(12, QStringLiteral("仕事"));
            dialog->SetNote(QStringLiteral("ごみ箱がないため、ファイルは完全に削除されます。"));
            return dialog;
        });
        QTest::newRow("page title") << DialogFactory([settings] {
            return std::make_unique<TKavioPageTitleDlg>(QStringLiteral("ページ"), QStringLiteral("買い物リスト"),
                                                        settings);
        });
        QTest::newRow("preferences") << DialogFactory([this, settings] {
            TPreferenceHost host;
            host.Paths = m_paths;
            return std::make_unique<TKavioPrefererenceDialog>(std::move(host), settings);
        });
        QTest::newRow("editor settings") << DialogFactory([this] {
            return std::make_unique<TKavioEditorSettingDialog>(m_paths);
        });
        QTest::newRow("tool list") << DialogFactory([this] {
            return std::make_unique<TKavioToolPreferenceDialog>(m_paths);
        });
        QTest::newRow("tool") << DialogFactory([this] {
            return std::make_unique<TKavioToolPropertyDialog>(m_toolList);
        });
        QTest::newRow("library search") << DialogFactory([] {
            return std::make_unique<TLibrarySearchDialog>([] { return std::vector<TSearchBook>(); });
        });
    }
    void noLabelIsClipped()
    {
        QFETCH(DialogFactory, make);
        std::unique_ptr<QDialog> dialog = make();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QStringList clipped = ClippedLabelsOnEveryPage(*dialog);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
    }

    // Catches explanations of the macros that end in "…" because the list is narrower than
    // its two columns.
    void toolMacrosAreShownWhole()
    {
        TKavioToolPropertyDialog dialog(m_toolList);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* values = dialog.findChild<QTreeWidget*>(QStringLiteral("ValueList"));
        QVERIFY(values);
        QStyleOptionViewItem option;
        option.initFrom(values);
        option.font = values->font();
        const QAbstractItemModel& model = *values->model();
        int needed = 0;
        for (int column = 0; column < model.columnCount(); ++column) {
            for (int row = 0; row < model.rowCount(); ++row) {
                const QModelIndex index = model.index(row, column);
                const int width = values->itemDelegate()->sizeHint(option, index).width();
                QVERIFY2(width <= values->columnWidth(column),
                         qPrintable(QStringLiteral("\"%1\" needs %2, has %3")
                                        .arg(index.data().toString())
                                        .arg(width)
                                        .arg(values->columnWidth(column))));
            }
            needed += values->columnWidth(column);
        }
        QVERIFY2(values->viewport()->width() >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(values->viewport()->width()).arg(needed)));
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    DialogLayoutTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "dialog_layout_test.moc"
