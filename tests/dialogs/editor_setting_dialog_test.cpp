// The editor settings dialog: every control reaches its key (and the preview at once), OK
// writes nothing else, and exported files come back as they went out while a file that is not
// one is refused with nothing changed.

#include "base/codepage.h"
#include "base/error.h"
#include "config/app_settings.h"
#include "support/paths_in.h"
#include "controls/color_box.h"
#include "controls/memo_pad/memo_pad.h"
#include "dialogs/editor_setting_dialog.h"
#include "qt/error_box.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>

#include <filesystem>
#include <functional>
#include <vector>

using namespace kavio;
using namespace kavio::qt;
using kavio::test::PathsIn;
using kavio::test::ReadRaw;
using kavio::test::TempDir;
using kavio::test::WriteRaw;

namespace {

using Dialog = TKavioEditorSettingDialog;

// One key: its line as OK writes it after the edit, the edit, and what the preview shows at
// once (before OK).
struct EditRow {
    const char* line;
    std::function<void(Dialog&)> edit;
    std::function<bool(TEditorExMain&)> previewed;
};

// A click on the box's indicator (a box stretched across its row only takes clicks near it).
void Toggle(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// As a user picks a colour from the list.
void Pick(TColorBox* box, const QString& name)
{
    const int index = box->findText(name);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void Type(QLineEdit* field, const QString& text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

std::vector<EditRow> Rows()
{
    using V = TEditorExMain;
    return {
        {"AutoIndent=1", [](Dialog& d) { Toggle(d.EditorAutoIndent); }, [](V& v) { return v.AutoIndentOn(); }},
        {"FreeCaret=1", [](Dialog& d) { Toggle(d.EditorFreeCaret); }, [](V& v) { return v.FreeCaret(); }},
        {"LockScroll=1", [](Dialog& d) { Toggle(d.EditorLockScroll); }, [](V& v) { return v.LockScroll; }},
        {"SelMove=1", [](Dialog& d) { Toggle(d.EditorSelMove); }, [](V& v) { return v.SelMove; }},
        {"SoftTab=1", [](Dialog& d) { Toggle(d.EditorSoftTab); }, [](V& v) { return v.SoftTab(); }},
        {"TabSpaceCount=8", [](Dialog& d) { d.EditorTabWidth->setCurrentText(QStringLiteral("8")); },
         [](V& v) { return v.TabSpaceCount() == 8; }},
        {"ChaeactorSpan=5", [](Dialog& d) { d.EditorCharacterSpan->setValue(5); },
         [](V& v) { return v.CharacterSpan() == 5; }},
        {"LineSpan=4", [](Dialog& d) { d.EditorLineSpan->setValue(4); }, [](V& v) { return v.LineSpan() == 4; }},
        {"ShowLineNumber=1", [](Dialog& d) { Toggle(d.EditorShowLineNumber); },
         [](V& v) { return v.ShowLineNumber(); }},
        {"ShowRuler=1", [](Dialog& d) { Toggle(d.EditorShowRuler); }, [](V& v) { return v.ShowRuler(); }},
        {"RetMark.Visible=1",
         [](Dialog& d) {
             d.EditorMarksList->setCurrentRow(7);
             Toggle(d.EditorVisibleMark);
         },
         [](V& v) { return v.MarkAt(V::Mark::Ret).visible; }},
        {"RetMark.Color=clRed",
         [](Dialog& d) {
             d.EditorMarksList->setCurrentRow(7);
             Pick(d.EditorColorMark, QStringLiteral("赤"));
         },
         [](V& v) { return v.MarkAt(V::Mark::Ret).color == QColor(Qt::red); }},
        {"Reserve.Style=[fsBold,fsUnderline]",
         [](Dialog& d) {
             d.EditorTokensList->setCurrentRow(2);
             Toggle(d.EditorTokenBold);
             Toggle(d.EditorTokenUnderline);
         },
         [](V& v) { return v.TokenColorAt(V::Token::Reserve).style == 5; }},
        {"Commenter=//", [](Dialog& d) { Type(d.EditorCommenter, QStringLiteral("//")); },
         [](V& v) { return v.Commenter() == QStringLiteral("//") && v.text(3).startsWith(QString::fromUtf8("予約語 //コメント")); }},
        {"Quotation='", [](Dialog& d) { Type(d.EditorQuotation, QStringLiteral("'")); },
         [](V& v) { return v.Quotation() == QStringLiteral("'") && v.text(2).contains(QString::fromUtf8("'文字列'")); }},
        {"WordWrap=1", [](Dialog& d) { Toggle(d.EditorWordWrapEnabled); }, [](V& v) { return v.WordWrapEnabled(); }},
        {"FollowStr=)", [](Dialog& d) { Type(d.EditorFollowStr, QStringLiteral(")")); },
         [](V& v) { return v.FollowStr == QStringLiteral(")"); }},
        {"LeadStr=(", [](Dialog& d) { Type(d.EditorLeadStr, QStringLiteral("(")); },
         [](V& v) { return v.LeadStr == QStringLiteral("("); }},
        {"PunctionStr=.", [](Dialog& d) { Type(d.EditorPunctionStr, QStringLiteral(".")); },
         [](V& v) { return v.PunctuationStr == QStringLiteral("."); }},
        // Last of the three strings: turned off, their group takes no typing.
        {"ViewFormat=0", [](Dialog& d) { Toggle(d.EditorViewFormat); }, [](V& v) { return !v.ViewFormat; }},
        {"EnglishWordWrap=1", [](Dialog& d) { Toggle(d.EditorEnableEnglishWordWrap); },
         [](V& v) { return v.EnglishWordWrap(); }},
        {"WrapByte=80", [](Dialog& d) { d.EditorWrapByte->setValue(80); }, [](V& v) { return v.WrapByte() == 80; }},
    };
}

// `text` with the line of `line`'s key replaced by `line`; the key must occur exactly once.
bool ReplaceKey(std::string& text, const std::string& line)
{
    const std::string key = "\r\n" + line.substr(0, line.find('=') + 1);
    const size_t at = text.find(key);
    if (at == std::string::npos || text.find(key, at + 1) != std::string::npos)
        return false;
    const size_t end = text.find("\r\n", at + 2);
    text.replace(at + 2, end - at - 2, line);
    return true;
}

}  // namespace

class EditorSettingDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> m_dir;
    TPaths m_paths;
    QStringList m_errors;

    std::unique_ptr<Dialog> Open()
    {
        auto dialog = std::make_unique<Dialog>(m_paths);
        dialog->show();
        return dialog;
    }

private slots:
    void initTestCase()
    {
        SetErrorBoxHook([this](const QString& message) { m_errors.append(message); });
    }

    void init()
    {
        m_dir = std::make_unique<TempDir>();
        m_paths = PathsIn(m_dir->path());
        WriteRaw(m_paths.SettingsFile, "[Window]\r\nTopMost=1\r\n");
        m_errors.clear();
    }

    // Catches a control that reaches the wrong key, a key the preview learns only after OK,
    // and an OK that writes anything but the keys changed.
    void everyControlReachesItsKeyAndThePreview()
    {
        auto dialog = Open();
        dialog->accept();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        std::string expected = ReadRaw(m_paths.SettingsFile);
        QVERIFY(expected.starts_with("[Window]\r\nTopMost=1\r\n"));

        dialog = Open();
        for (const EditRow& row : Rows()) {
            row.edit(*dialog);
            QVERIFY2(row.previewed(*dialog->ViewEditor()), row.line);
            QVERIFY2(ReplaceKey(expected, row.line), row.line);
        }
        dialog->EditorReserveStrings->setPlainText(QStringLiteral("TODO\n\nFIXME"));
        dialog->accept();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        const std::string words = "[Editor.ReserveWords]\r\n";
        QVERIFY(expected.find(words) != std::string::npos);
        expected.insert(expected.find(words) + words.size(), "TODO\r\nFIXME\r\n");
        QCOMPARE(QByteArray::fromStdString(ReadRaw(m_paths.SettingsFile)), QByteArray::fromStdString(expected));
        QVERIFY(m_errors.isEmpty());
    }

    // Catches the word-wrap groups enabling the wrong fields.
    void wrapGroupsFollowTheirSwitches()
    {
        auto dialog = Open();
        QVERIFY(!dialog->EditorWordWrapEnabled->isChecked());
        QVERIFY(!dialog->WrapGroup1->isEnabled());
        QVERIFY(dialog->WrapGroup2->isEnabled());  // visual formatting is on by default
        Toggle(dialog->EditorWordWrapEnabled);
        QVERIFY(dialog->WrapGroup1->isEnabled());
        Toggle(dialog->EditorViewFormat);
        QVERIFY(!dialog->WrapGroup2->isEnabled());
    }

    // Catches an export that loses a setting on the way out or back, and an import that reaches
    // the settings file before OK.
    void exportedFileComesBackWhole()
    {
        auto dialog = Open();
        for (const EditRow& row : Rows())
            row.edit(*dialog);
        dialog->EditorReserveStrings->setPlainText(QStringLiteral("alpha\nbeta"));
        const std::string edt = *m_dir / "mine.edt";
        dialog->ExportTo(edt);
        const std::string exported = ReadRaw(edt);
        QVERIFY(exported.starts_with("[Kavio Editor Preference]\r\nVer=1.5\r\n"));
        dialog->reject();

        const std::string settings = ReadRaw(m_paths.SettingsFile);
        dialog = Open();
        dialog->ImportFrom(edt);
        for (const EditRow& row : Rows())
            QVERIFY2(row.previewed(*dialog->ViewEditor()), row.line);
        QVERIFY(dialog->EditorWordWrapEnabled->isChecked());
        QCOMPARE(dialog->EditorTabWidth->currentText(), QStringLiteral("8"));
        QCOMPARE(dialog->EditorCommenter->text(), QStringLiteral("//"));
        QCOMPARE(dialog->ReserveWords(), (QStringList{"alpha", "beta"}));
        QCOMPARE(ReadRaw(m_paths.SettingsFile), settings);
        // Exporting the imported settings gives the same file.
        dialog->ExportTo(*m_dir / "again.edt");
        QCOMPARE(ReadRaw(*m_dir / "again.edt"), exported);
    }

    // Catches an import of a file that is not an editor settings file, or holds a value that
    // cannot be read, that changes some of the controls before it fails.
    void malformedImportChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no editor section") << QByteArray("[Window]\r\nTopMost=1\r\n");
        QTest::newRow("bad colour after good keys")
            << QByteArray("[Editor.Preference]\r\nShowRuler=1\r\n[Editor.Marks]\r\nRetMark.Color=purplish\r\n");
        QTest::newRow("not text") << QByteArray("\x00\x01\x02", 3);
        QTest::newRow("missing") << QByteArray();
    }
    void malformedImportChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        const std::string edt = *m_dir / "bad.edt";
        if (!bytes.isEmpty())
            WriteRaw(edt, bytes.toStdString());
        auto dialog = Open();
        const bool ruler = dialog->EditorShowRuler->isChecked();
        const QColor ret = dialog->ViewEditor()->MarkAt(TEditorExMain::Mark::Ret).color;
        bool refused = false;
        try {
            dialog->ImportFrom(edt);
        } catch (const EKavioError& e) {
            refused = true;
            QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("bad.edt")));
        }
        QVERIFY(refused);
        QCOMPARE(dialog->EditorShowRuler->isChecked(), ruler);
        QCOMPARE(dialog->ViewEditor()->ShowRuler(), ruler);
        QCOMPARE(dialog->ViewEditor()->MarkAt(TEditorExMain::Mark::Ret).color, ret);
    }
};

QTEST_MAIN(EditorSettingDialogTest)
#include "editor_setting_dialog_test.moc"
