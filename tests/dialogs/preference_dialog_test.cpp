// The preferences dialog on its own: every control reads its key and OK writes exactly what the
// controls show (and nothing of the keys it does not show), the scheme list, the icon rule, the
// API fields' enabling, the opacity preview and the checks OK makes before anything is written.

#include "base/codepage.h"
#include "base/error.h"
#include "base/shortcut_text.h"
#include "config/app_settings.h"
#include "config/sound_events.h"
#include "config/autostart_entry.h"
#include "config/environment.h"
#include "support/paths_in.h"
#include "config/ini_file.h"
#include "controls/frame_controls.h"
#include "desktop/global_hotkey.h"
#include "desktop/play_sound.h"
#include "dialogs/help_viewer.h"
#include "dialogs/preference_dialog.h"
#include "dialogs/shortcut_edit.h"
#include "qt/error_box.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

using namespace kavio;
using namespace kavio::qt;
using kavio::test::PathsIn;
using kavio::test::ReadRaw;
using kavio::test::TempDir;
using kavio::test::WriteRaw;

namespace {

class CountingOutput : public SoundOutput {
public:
    explicit CountingOutput(QStringList& log) : m_log(log) {}
    bool PlayFile(const std::string& path, TPlayFlags) override
    {
        m_log.append(QString::fromStdString(path));
        return true;
    }

private:
    QStringList& m_log;
};

using Dialog = TKavioPrefererenceDialog;

// Files compared as QByteArray, so that a failure shows both.
QByteArray Bytes(const std::string& bytes)
{
    return QByteArray::fromStdString(bytes);
}

// One key: its line before and after the edit, what the dialog shows for the first, and the
// edit a user makes to reach the second.
struct KeyRow {
    const char* section;
    const char* key;
    std::string before;
    std::string after;
    std::function<QString(Dialog&)> shown;
    QString shownBefore;
    std::function<void(Dialog&)> edit;
};

QString Checked(QCheckBox* box)
{
    return box->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
}

void SelectSchemeNamed(Dialog& d, const QString& name)
{
    const auto found = d.SchemeList->findItems(name, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    d.SchemeList->setCurrentItem(found.front());
}

// Typed as the user types it; text beyond ASCII (which the test's keyboard cannot type) as an
// input method would put it in.
void ReplaceText(QLineEdit* field, const QString& text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(field, text);
    else
        field->insert(text);
}

std::vector<KeyRow> Rows(const std::string& wavDir)
{
    auto box = [](QCheckBox* Dialog::*field) {
        return std::function<QString(Dialog&)>([field](Dialog& d) { return Checked(d.*field); });
    };
    auto toggle = [](QCheckBox* Dialog::*field) {
        return std::function<void(Dialog&)>([field](Dialog& d) { (d.*field)->setChecked(!(d.*field)->isChecked()); });
    };
    auto hotkeyRow = [](int row) {
        return std::function<QString(Dialog&)>([row](Dialog& d) {
            d.HotkeyList->setCurrentRow(row);
            return d.TestHotKey->text();
        });
    };
    return {
        {"Window", "HintShortCuts", "1", "0", box(&Dialog::HintShortCuts), "on", toggle(&Dialog::HintShortCuts)},
        {"Window", "MaximumFormSize", "2,1,400,300", "6,5,800,700",
         [](Dialog& d) { return d.MaxSizeShowCaption->text().simplified(); },
         QString::fromUtf8("最大化時フォームサイズ(&M) 左端： 1 上端： 2 右端： 300 下端： 400"),
         [](Dialog& d) { QTest::mouseClick(d.MaxSizeSetNowRect, Qt::LeftButton); }},
        {"Window", "AlphaValue", "200", "100", [](Dialog& d) { return QString::number(d.AlphaDepthValue->value()); },
         "200", [](Dialog& d) { d.AlphaDepthValue->setValue(100); }},
        {"Window", "AlphaValueSubForm", "180", "90",
         [](Dialog& d) { return QString::number(d.AlphaDepthValueSub->value()); }, "180",
         [](Dialog& d) { d.AlphaDepthValueSub->setValue(90); }},
        {"Window", "ShowTaskBar", "0", "1", box(&Dialog::ShowInTaskBar), "off", toggle(&Dialog::ShowInTaskBar)},
        {"Window", "ShowTaskTray", "1", "0", box(&Dialog::ShowInTaskTray), "on", toggle(&Dialog::ShowInTaskTray)},
        {"Window", "Scheme", "beta.ini", "alpha.ini",
         [](Dialog& d) { return d.SchemeList->currentItem() ? d.SchemeList->currentItem()->text() : QString(); },
         "Beta", [](Dialog& d) { SelectSchemeNamed(d, QStringLiteral("Alpha")); }},
        {"Window", "SaveFormSize", "1", "0", box(&Dialog::SaveFormSize), "on", toggle(&Dialog::SaveFormSize)},
        {"Window", "SaveShadeState", "0", "1", box(&Dialog::SaveShadeState), "off", toggle(&Dialog::SaveShadeState)},
        {"Window", "StartOnMinimize", "0", "1", box(&Dialog::StartOnMinimize), "off", toggle(&Dialog::StartOnMinimize)},
        {"Window", "AppCloseQuery", "0", "1", box(&Dialog::EndQuery), "off", toggle(&Dialog::EndQuery)},
        {"Window", "ScreenSnap", "1", "0", box(&Dialog::ScreenSnap), "on", toggle(&Dialog::ScreenSnap)},
        {"Window", "ExitEsc", "0", "1", box(&Dialog::ExitEscapeKey), "off", toggle(&Dialog::ExitEscapeKey)},
        {"Splitter", "Size", "3", "7", [](Dialog& d) { return QString::number(d.SplitterSize->value()); }, "3",
         [](Dialog& d) { d.SplitterSize->setValue(7); }},
        {"Splitter", "Design", "0", "1", box(&Dialog::SplitterDesign), "off", toggle(&Dialog::SplitterDesign)},
        {"Book", "SaveBookIndex", "0", "1", box(&Dialog::SaveBookIndex), "off", toggle(&Dialog::SaveBookIndex)},
        {"Page", "NewPageTitlePolicy", "1", "0",
         [](Dialog& d) {
             return d.NewPageTitleFirstLine->isChecked() ? QStringLiteral("first line") : QStringLiteral("default");
         },
         "first line", [](Dialog& d) { d.NewPageTitleDefault->setChecked(true); }},
        {"Page", "DefaultTitle", "名称未設定"_sj, "無題"_sj, [](Dialog& d) { return d.DefaultTitle->text(); },
         QString::fromUtf8("名称未設定"), [](Dialog& d) { ReplaceText(d.DefaultTitle, QString::fromUtf8("無題")); }},
        {"Page", "BookTitleJointer", "->", "::", [](Dialog& d) { return d.BookTitleJointer->text(); }, "->",
         [](Dialog& d) { ReplaceText(d.BookTitleJointer, QStringLiteral("::")); }},
        {"KavioAPI", "AcceptAPI", "0", "1", box(&Dialog::AcceptAPI), "off",
         [](Dialog& d) { QTest::mouseClick(d.AcceptAPI, Qt::LeftButton); }},
        {"KavioAPI", "PortNumber", "8200", "50000", [](Dialog& d) { return QString::number(d.APIPortNumber->value()); },
         "8200", [](Dialog& d) { d.APIPortNumber->setValue(50000); }},
        {"KavioAPI", "AcceptOther", "0", "1", box(&Dialog::AcceptOther), "off",
         [](Dialog& d) { QTest::mouseClick(d.AcceptOther, Qt::LeftButton); }},
        {"KavioAPI", "LeaveIPAddress", "", "192.168.*.*", [](Dialog& d) { return d.LeaveIPAddress->text(); }, "",
         [](Dialog& d) { ReplaceText(d.LeaveIPAddress, QStringLiteral("192.168.*.*")); }},
        {"Hotkeys", "DoCameWindow", "", "Ctrl+Alt+K", hotkeyRow(0), QString::fromUtf8("なし"),
         [](Dialog& d) {
             d.HotkeyList->setCurrentRow(0);
             QTest::keyClick(d.TestHotKey, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
         }},
        {"Hotkeys", "DoJumpMouse", "Win+Shift+J", "", hotkeyRow(1), "Win+Shift+J",
         [](Dialog& d) {
             d.HotkeyList->setCurrentRow(1);
             QTest::keyClick(d.TestHotKey, Qt::Key_Backspace);
         }},
        {"Sounds", "OnNewPage", wavDir + "a.wav", wavDir + "b.wav",
         [](Dialog& d) {
             d.SoundList->setCurrentRow(0);
             return d.SoundPath->text();
         },
         QString::fromStdString(wavDir + "a.wav"),
         [wavDir](Dialog& d) {
             d.SoundList->setCurrentRow(0);
             ReplaceText(d.SoundPath, QString::fromStdString(wavDir + "b.wav"));
         }},
    };
}

// The settings file as rows give it, every key the dialog writes in the order it writes them,
// with window state and a section of another program around them.
std::string SettingsText(const std::vector<KeyRow>& rows, bool after)
{
    std::string text = "[Window]\r\nTopMost=1\r\nFormSize=1,2,3,4\r\n";
    std::string section = "Window";
    auto open = [&](const std::string& name) {
        if (section == name)
            return;
        // The hotkey and sound sections carry every item, those of the table first.
        if (section == "Hotkeys")
            text += "DoMakeNewPage=\r\nDoWindowShowHide=\r\nDoPasteNewLine=\r\n";
        text += "\r\n[" + name + "]\r\n";
        if (name == "Sounds")
            text += "EnabledSound=1\r\n";
        section = name;
    };
    for (const KeyRow& row : rows) {
        open(row.section);
        text += std::string(row.key) + "=" + (after ? row.after : row.before) + "\r\n";
    }
    for (const TSoundEventEntry& event : kSoundEvents)
        if (event.Id != TSoundEventId::NewPage)
            text += std::string(event.Key) + "=\r\n";
    // The file as the program writes it: every section ends with an empty line.
    text += "\r\n[Other]\r\nA=1\r\n\r\n";
    return text;
}

}  // namespace

class PreferenceDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> m_dir;
    TPaths m_paths;
    QStringList m_errors;
    QStringList m_schemes;
    QStringList m_played;
    std::vector<std::optional<int>> m_opacity;
    QStringList m_moves;
    std::function<void(const std::string&)> m_move;

    TPreferenceHost Host()
    {
        TPreferenceHost host;
        host.Paths = m_paths;
        host.ApplyScheme = [this](const std::string& path) { m_schemes.append(QString::fromStdString(path)); };
        host.PreviewOpacity = [this](std::optional<int> alpha) { m_opacity.push_back(alpha); };
        host.WindowRect = [] { return QRect(QPoint(5, 6), QSize(695, 794)); };
        host.MovePersonalFolder = [this](const std::string& folder) {
            m_moves.append(QString::fromStdString(folder));
            if (m_move)
                m_move(folder);
        };
        host.Sounds = std::make_unique<CountingOutput>(m_played);
        return host;
    }

    std::unique_ptr<Dialog> Open()
    {
        auto dialog = std::make_unique<Dialog>(Host(), TAppSettings());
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
        std::filesystem::create_directories(*m_dir / "personal");
        std::filesystem::create_directories(*m_dir / "scheme");
        m_paths = PathsIn(*m_dir / "personal/");
        m_paths.SchemeDir = *m_dir / "scheme/";
        WriteRaw(m_paths.SchemeDir + "alpha.ini", "[Data]\r\nName=Alpha\r\n");
        WriteRaw(m_paths.SchemeDir + "beta.ini", "[Data]\r\nName=Beta\r\n");
        WriteRaw(m_paths.SchemeDir + "nameless.ini", "[Data]\r\nBackColor=0\r\n");
        m_errors.clear();
        m_schemes.clear();
        m_played.clear();
        m_opacity.clear();
        m_moves.clear();
        m_move = nullptr;
    }

    // Catches a control that reads the wrong key or its default, an OK that writes a key the
    // user did not change differently from how it was read (or at all in another place), an
    // edit that does not reach its key, and an OK that loses window state or other sections.
    void everyControlRoundTripsThroughTheFile()
    {
        const std::vector<KeyRow> rows = Rows(m_dir->path());
        const std::string before = SettingsText(rows, false);
        WriteRaw(m_paths.SettingsFile, before);

        auto dialog = Open();
        for (const KeyRow& row : rows)
            QVERIFY2(row.shown(*dialog) == row.shownBefore,
                     qPrintable(QStringLiteral("%1 shows %2").arg(QString::fromLatin1(row.key), row.shown(*dialog))));
        dialog->accept();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(Bytes(ReadRaw(m_paths.SettingsFile)), Bytes(before));

        dialog = Open();
        for (const KeyRow& row : rows)
            row.edit(*dialog);
        dialog->accept();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(Bytes(ReadRaw(m_paths.SettingsFile)), Bytes(SettingsText(rows, true)));
        QVERIFY(m_errors.isEmpty());
        QVERIFY(m_moves.isEmpty());
    }

    // Catches a first OK that misses keys or writes them elsewhere than the file in use.
    void okOnAMissingFileWritesEveryKeyWithItsDefault()
    {
        auto dialog = Open();
        dialog->accept();
        const TMemIniFileEx ini(m_paths.SettingsFile);
        TScreenDefaults screen;
        if (const QScreen* primary = QGuiApplication::primaryScreen())
            screen.WorkArea = ToTRect(primary->availableGeometry());
        const TAppSettings written = LoadAppSettings(ini, screen);
        QVERIFY2(written == DefaultAppSettings(screen), ReadRaw(m_paths.SettingsFile).c_str());
        for (const char* key : {"HintShortCuts", "MaximumFormSize", "AlphaValue", "Scheme", "ExitEsc"})
            QVERIFY2(ini.ValueExists("Window", key), key);
        QVERIFY(ini.ValueExists("Splitter", "Design"));
        QVERIFY(ini.ValueExists("KavioAPI", "LeaveIPAddress"));
        QVERIFY(ini.ValueExists("Hotkeys", "DoPasteNewLine"));
        QVERIFY(ini.ValueExists("Sounds", "OnHide"));
    }

    // Catches a user who clears both icon boxes and is left with a window that cannot be found
    // again once hidden.
    void taskBarOrTrayStaysOn_data()
    {
        QTest::addColumn<bool>("bar");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<bool>("barAfter");
        QTest::addColumn<bool>("trayAfter");
        QTest::newRow("tray then bar") << true << true << "TB" << false << true;
        QTest::newRow("bar then tray") << true << true << "BT" << true << false;
        QTest::newRow("bar alone off") << true << false << "B" << false << true;
        QTest::newRow("tray alone off") << false << true << "T" << true << false;
        QTest::newRow("both on") << false << true << "B" << true << true;
    }
    void taskBarOrTrayStaysOn()
    {
        QFETCH(bool, bar);
        QFETCH(bool, tray);
        QFETCH(QString, clicks);
        WriteRaw(m_paths.SettingsFile, std::string("[Window]\r\nShowTaskBar=") + (bar ? "1" : "0") +
                                          "\r\nShowTaskTray=" + (tray ? "1" : "0") + "\r\n");
        auto dialog = Open();
        for (QChar c : clicks)
            QTest::mouseClick(c == 'B' ? dialog->ShowInTaskBar : dialog->ShowInTaskTray, Qt::LeftButton);
        QTEST(dialog->ShowInTaskBar->isChecked(), "barAfter");
        QTEST(dialog->ShowInTaskTray->isChecked(), "trayAfter");
    }

    // Catches a scheme without a display name that is listed (or shifts the file names against
    // the rows), a preview that does not reach the window, and an OK that forgets a stored
    // scheme that has no row.
    void schemeListSkipsUnnamedSchemesAndPreviews()
    {
        WriteRaw(m_paths.SettingsFile, "[Window]\r\nScheme=nameless.ini\r\n");
        auto dialog = Open();
        QStringList shown;
        for (int i = 0; i < dialog->SchemeList->count(); ++i)
            shown << dialog->SchemeList->item(i)->text();
        // First the choice of none (the desktop's look), then the named files.
        QCOMPARE(shown.takeFirst(), TKavioPrefererenceDialog::kFollowDesktop);
        shown.sort();
        QCOMPARE(shown, (QStringList{"Alpha", "Beta"}));
        QCOMPARE(dialog->SchemeFiles().size(), size_t(3));
        QCOMPARE(dialog->SchemeFiles()[0], std::string());
        for (int i = 1; i < 3; ++i)
            QCOMPARE(dialog->SchemeList->item(i)->text().toLower() + ".ini",
                     QString::fromStdString(dialog->SchemeFiles()[size_t(i)]));
        // Not listed: the window shows the desktop's scheme meanwhile and nothing is selected.
        QCOMPARE(m_schemes, QStringList{""});
        QCOMPARE(dialog->SchemeList->currentRow(), -1);

        SelectSchemeNamed(*dialog, QStringLiteral("Beta"));
        QCOMPARE(m_schemes.last(), QStringLiteral("beta.ini"));
        dialog->SchemeList->setCurrentRow(-1);
        dialog->accept();
        QVERIFY(ReadRaw(m_paths.SettingsFile).find("Scheme=nameless.ini\r\n") != std::string::npos);

        // Following the desktop again is a choice that is stored (as no name) and stays selected
        // when the list is read again.
        dialog = Open();
        dialog->SchemeList->setCurrentRow(0);
        QCOMPARE(m_schemes.last(), QString());
        QFocusEvent focus(QEvent::FocusIn);
        QApplication::sendEvent(dialog->SchemeList, &focus);  // the list is read again
        QCOMPARE(dialog->SchemeList->currentRow(), 0);
        dialog->accept();
        QVERIFY(ReadRaw(m_paths.SettingsFile).find("Scheme=\r\n") != std::string::npos);
    }

    // Catches API fields that stay editable while the API is off, and an OK that stores a port
    // no listener can take.
    void apiFieldsFollowTheirSwitches()
    {
        WriteRaw(m_paths.SettingsFile, "[KavioAPI]\r\nAcceptAPI=1\r\nPortNumber=99999\r\n");
        auto dialog = Open();
        QVERIFY(dialog->APIPortNumber->isEnabled());
        QVERIFY(dialog->AcceptOther->isEnabled());
        QVERIFY(!dialog->LeaveIPAddress->isEnabled());
        QTest::mouseClick(dialog->AcceptOther, Qt::LeftButton);
        QVERIFY(dialog->LeaveIPAddress->isEnabled());
        QTest::mouseClick(dialog->AcceptAPI, Qt::LeftButton);
        QVERIFY(!dialog->APIPortNumber->isEnabled());
        QVERIFY(!dialog->AcceptOther->isEnabled());
        QVERIFY(!dialog->LeaveIPAddress->isEnabled());

        // The port the file named wrongly is asked for again before anything is written.
        QTest::mouseClick(dialog->AcceptAPI, Qt::LeftButton);
        const std::string before = ReadRaw(m_paths.SettingsFile);
        dialog->accept();
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(m_errors.size(), 1);
        QCOMPARE(dialog->Pages->currentIndex(), 4);
        QCOMPARE(ReadRaw(m_paths.SettingsFile), before);
        dialog->APIPortNumber->setValue(65535);
        dialog->accept();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(ReadRaw(m_paths.SettingsFile).find("PortNumber=65535\r\n") != std::string::npos);
    }

    // Catches an opacity preview that does not follow the bars, or that outlives the dialog
    // (the window would stay at the trial opacity).
    void opacityPreviewFollowsTheBarsAndEnds()
    {
        WriteRaw(m_paths.SettingsFile, "[Window]\r\nAlphaValue=120\r\n");
        auto dialog = Open();
        dialog->Pages->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->activateWindow();
        dialog->AlphaDepthValueSub->setFocus();
        QTRY_COMPARE(m_opacity.size(), size_t(1));
        QCOMPARE(m_opacity.back(), std::optional<int>(120));
        dialog->AlphaDepthValueSub->setValue(60);
        QCOMPARE(m_opacity.back(), std::optional<int>(60));
        dialog->reject();
        QCOMPARE(m_opacity.back(), std::nullopt);
    }

    // Catches a move that is asked for when the field names the folder in use by another
    // spelling, and a refused move that closes the dialog or writes the settings.
    void personalFolderMoveOnlyWhenChanged()
    {
        WriteRaw(m_paths.SettingsFile, "[Window]\r\nExitEsc=0\r\n");
        auto dialog = Open();
        dialog->PersonalDir->setText(QString::fromStdString(m_dir->path() + "personal"));
        dialog->accept();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(m_moves.isEmpty());

        dialog = Open();
        m_move = [](const std::string&) { throw EKavioError("refused"); };
        dialog->PersonalDir->setText(QString::fromStdString(m_dir->path() + "elsewhere"));
        dialog->ExitEscapeKey->setChecked(true);
        const std::string before = ReadRaw(m_paths.SettingsFile);
        dialog->accept();
        QCOMPARE(m_moves, QStringList{QString::fromStdString(m_dir->path() + "elsewhere/")});
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(m_errors, QStringList{"refused"});
        QCOMPARE(ReadRaw(m_paths.SettingsFile), before);
    }

    // Catches a log-on box that shows another state than the entry's, an OK that does not
    // write or remove the entry, and one that touches it when the box was not changed.
    void startAtLogOnWritesAndRemovesTheEntry()
    {
        SystemEnvironment env;
        env.executablePath = "/usr/bin/kavio";
        env.variables = {{"HOME", m_dir->path() + "home"}};
        auto entry = std::make_shared<const TAutostartEntry>(env);
        auto open = [&] {
            TPreferenceHost host = Host();
            host.Autostart = entry;
            auto dialog = std::make_unique<Dialog>(std::move(host), TAppSettings());
            dialog->show();
            return dialog;
        };
        auto dialog = open();
        QVERIFY(dialog->StartAtLogOn->isEnabled());
        QVERIFY(!dialog->StartAtLogOn->isChecked());
        dialog->StartAtLogOn->setChecked(true);
        dialog->accept();
        QVERIFY(entry->Enabled());
        QVERIFY(ReadRaw(entry->Path()).find("Exec=/usr/bin/kavio") != std::string::npos);

        dialog = open();
        QVERIFY(dialog->StartAtLogOn->isChecked());
        dialog->accept();
        QVERIFY(entry->Enabled());
        dialog = open();
        dialog->StartAtLogOn->setChecked(false);
        dialog->accept();
        QVERIFY(!entry->Enabled());
        QVERIFY(!std::filesystem::exists(entry->Path()));
        QVERIFY(m_errors.isEmpty());

        // Without an entry to switch the box cannot be used.
        dialog = Open();
        QVERIFY(!dialog->StartAtLogOn->isEnabled());
    }

    // Catches a test button that plays something else than the field shows, or plays a file
    // that is not there.
    void testButtonPlaysTheField()
    {
        const std::string wav = *m_dir / "ding.wav";
        WriteRaw(wav, "RIFF");
        auto dialog = Open();
        dialog->Pages->setCurrentIndex(3);
        dialog->SoundList->setCurrentRow(2);
        QVERIFY(!dialog->TestPlay->isEnabled());
        ReplaceText(dialog->SoundPath, QString::fromStdString(wav));
        QVERIFY(dialog->TestPlay->isEnabled());
        QVERIFY(dialog->SoundList->item(2)->text().endsWith(QStringLiteral("(ding.wav)")));
        QTest::mouseClick(dialog->TestPlay, Qt::LeftButton);
        QCOMPARE(m_played, QStringList{QString::fromStdString(wav)});
    }

    // Catches the sound browser opening in the working folder: it opens where the field's file
    // lies, or in the home folder while the field names none.
    void soundBrowserStartsAtTheFileOrHome()
    {
        const std::string wav = *m_dir / "sounds/ding.wav";
        std::filesystem::create_directories(*m_dir / "sounds");
        WriteRaw(wav, "RIFF");
        auto dialog = Open();
        dialog->Pages->setCurrentIndex(3);
        QStringList opened;
        SetDialogRunHook([&opened](QDialog& d) {
            if (auto* files = qobject_cast<QFileDialog*>(&d))
                opened << files->directory().absolutePath();
            return int(QDialog::Rejected);
        });
        dialog->SoundBrowse->click();
        ReplaceText(dialog->SoundPath, QString::fromStdString(wav));
        dialog->SoundBrowse->click();
        SetDialogRunHook({});
        QCOMPARE(opened, (QStringList{QDir::homePath(), QDir(QString::fromStdString(*m_dir / "sounds")).absolutePath()}));
    }

    // Catches a dialog centred over a small window in the screen's corner that opens with its
    // title bar and its left half off the screen, out of the user's reach.
    void opensWhollyOnTheScreen()
    {
        QWidget owner;
        owner.setGeometry(0, 0, 300, 150);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        Dialog dialog(Host(), TAppSettings(), &owner);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(dialog.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(dialog.frameGeometry().x())
                                .arg(dialog.frameGeometry().y())
                                .arg(dialog.frameGeometry().width())
                                .arg(dialog.frameGeometry().height())));
    }

    // Help of a tab while the dialog runs modally: the help window opens at the tab's section
    // and takes clicks and keys through the window system, which Qt withholds from every window
    // outside the modal dialog's family. Catches a help window that cannot be used until the
    // dialog is closed, one that stands in as the modal window, and an Esc that closes the
    // dialog along with the help.
    void helpOfTheModalDialogTakesInput_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("context");
        QTest::newRow("基本") << 0 << 17;
        QTest::newRow("外観") << 1 << 19;
        QTest::newRow("ホットキー") << 2 << 27;
        QTest::newRow("サウンド") << 3 << help::kPreferencesSounds;
        QTest::newRow("API") << 4 << help::kApi;
    }
    void helpOfTheModalDialogTakesInput()
    {
        QFETCH(int, tab);
        QFETCH(int, context);
        QWidget owner;
        owner.show();
        Dialog dialog(Host(), TAppSettings(), &owner);
        bool checked = false;
        QTimer::singleShot(0, &dialog, [&] {
            [&] {
                QCOMPARE(QApplication::activeModalWidget(), &dialog);
                dialog.Pages->setCurrentIndex(tab);
                QTest::mouseClick(dialog.HelpButton, Qt::LeftButton);
                THelpViewer* viewer = THelpViewer::Instance();
                QVERIFY(viewer && viewer->isVisible());
                QCOMPARE(viewer->OpenedAnchor(), THelpViewer::AnchorOf(context));
                QCOMPARE(QApplication::activeModalWidget(), &dialog);
                QVERIFY(QTest::qWaitForWindowExposed(viewer));

                auto* contents = viewer->findChild<QPushButton*>(QStringLiteral("HelpContents"));
                QTest::mouseClick(viewer->windowHandle(), Qt::LeftButton, {},
                                  contents->mapTo(viewer, contents->rect().center()));
                QCOMPARE(viewer->OpenedAnchor(), QString());
                QTest::keyClick(viewer->windowHandle(), Qt::Key_Escape);
                QVERIFY(!viewer->isVisible());
                QVERIFY(dialog.isVisible());
                checked = true;
            }();
            dialog.reject();
        });
        dialog.exec();
        QVERIFY(checked);
        delete THelpViewer::Instance();
    }
};

QTEST_MAIN(PreferenceDialogTest)
#include "preference_dialog_test.moc"
