// The two settings commands on the real window: what OK writes reaches the window at once, an
// unaccepted scheme preview is undone, the global hotkeys are off exactly while the dialog is
// open, the opacity preview holds off the window's own rules, and moving the personal folder
// keeps the library whole and open where it was.

#include "app/form_fixture.h"
#include "base/file_system.h"
#include "config/color_scheme.h"
#include "config/personal_folder.h"
#include "desktop/global_hotkey.h"
#include "dialogs/editor_setting_dialog.h"
#include "dialogs/preference_dialog.h"
#include "support/recording_hotkeys.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPalette>
#include <QToolBar>

using namespace kavio;
using namespace kavio::qt;
using namespace kavio::test;

class PreferencesFormTest : public FormFixture {
    Q_OBJECT

    HotkeyRegistry m_registry;

    void StartWithSchemes(const std::string& settings)
    {
        std::filesystem::create_directories(AppFolder() + "scheme");
        WriteRaw(AppFolder() + "scheme/red.ini", "[Data]\r\nName=Red\r\n[FormColor]\r\nBackColor=clRed\r\n");
        WriteRaw(AppFolder() + "scheme/blue.ini", "[Data]\r\nName=Blue\r\n[FormColor]\r\nBackColor=clBlue\r\n");
        m_registry = HotkeyRegistry();
        m_makeHotkeys = [this] { return std::make_unique<RecordingHotkeyService>(m_registry); };
        WriteSettings(settings);
        Start();
    }

    // Runs the command with `step` as the user's work in the dialog; returns the dialog's result.
    template <class D>
    int Run(const char* command, std::function<void(D&)> step)
    {
        int result = -1;
        SetDialogRunHook([&](QDialog& dialog) {
            step(dynamic_cast<D&>(dialog));
            result = dialog.result();
            return result;
        });
        m_form->Action(QString::fromLatin1(command))->trigger();
        SetDialogRunHook({});
        return result;
    }

    static void SelectScheme(TKavioPrefererenceDialog& d, const char* name)
    {
        d.SchemeList->setCurrentItem(d.SchemeList->findItems(QString::fromLatin1(name), Qt::MatchExactly).front());
    }

private slots:
    void initTestCase() { InitTestCase(); }
    void init() { Init(); }
    void cleanup()
    {
        Cleanup();
        m_makeHotkeys = nullptr;
    }

    // Catches the commands missing from the menu, the tool bar or their keys.
    void commandsAreReachable()
    {
        Start();
        QCOMPARE(m_form->Action("Settings")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_P));
        QCOMPARE(m_form->Action("EditorSettings")->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
        bool inMenu = false;
        for (QMenu* menu : m_form->findChildren<QMenu*>()) {
            const QList<QAction*> items = menu->actions();
            const int at = items.indexOf(m_form->Action("TopMost"));
            inMenu = inMenu || (at >= 0 && items.value(at + 1) == m_form->Action("Settings") &&
                                items.value(at + 2) == m_form->Action("EditorSettings"));
        }
        QVERIFY(inMenu);
        bool onBar = false;
        for (QToolBar* bar : m_form->findChildren<QToolBar*>())
            onBar = onBar || bar->actions().contains(m_form->Action("Settings"));
        QVERIFY(onBar);
    }

    // Catches a window that stays light on a dark desktop while no scheme is chosen, and one
    // whose chosen scheme the desktop's look overrides. (The desktop's look comes from the
    // palette here; the portal's answer is tested on its own.)
    void noChosenSchemeFollowsTheDesktop()
    {
        const QPalette light = QApplication::palette();
        std::filesystem::create_directories(AppFolder() + "scheme");
        WriteRaw(AppFolder() + "scheme/gray.ini", "[Data]\r\nName=Gray\r\n[FormColor]\r\nBackColor=clSilver\r\n");
        WriteRaw(AppFolder() + "scheme/dark.ini", "[Data]\r\nName=Dark\r\n[FormColor]\r\nBackColor=clBlack\r\n");
        WriteRaw(AppFolder() + "scheme/red.ini", "[Data]\r\nName=Red\r\n[FormColor]\r\nBackColor=clRed\r\n");
        Start();
        QCOMPARE(m_form->ColorScheme().BackColor, Rgb(192, 192, 192));
        QPalette dark = light;
        dark.setColor(QPalette::Window, QColor(40, 40, 40));
        QApplication::setPalette(dark);
        QTRY_COMPARE(m_form->ColorScheme().BackColor, Rgb(0, 0, 0));
        QApplication::setPalette(light);
        QTRY_COMPARE(m_form->ColorScheme().BackColor, Rgb(192, 192, 192));

        Run<TKavioPrefererenceDialog>("Settings", [](TKavioPrefererenceDialog& d) {
            SelectScheme(d, "Red");
            d.accept();
        });
        QCOMPARE(m_form->ColorScheme().BackColor, Rgb(255, 0, 0));
        QApplication::setPalette(dark);
        QCoreApplication::processEvents();
        QCOMPARE(m_form->ColorScheme().BackColor, Rgb(255, 0, 0));
        QApplication::setPalette(light);
    }

    // Catches a title separator that shows only once another page is turned to, and blanks
    // around it lost on the way through the settings file.
    void titleSeparatorShowsAtOnceAndSurvivesARestart()
    {
        Start();
        const QString book = FromCp(m_form->BookList().GetTitle(0));
        const QString page = FromCp(Pages().GetTitle(0));
        QCOMPARE(m_form->PageTitleText(), book + QStringLiteral("->") + page);
        Run<TKavioPrefererenceDialog>("Settings", [](TKavioPrefererenceDialog& d) {
            d.BookTitleJointer->setText(QStringLiteral(" / "));
            d.accept();
        });
        QCOMPARE(m_form->PageTitleText(), book + QStringLiteral(" / ") + page);
        Stop();
        Start();
        QCOMPARE(m_form->AppSettings().BookTitleJointer, std::string(" / "));
        QCOMPARE(m_form->PageTitleText(), book + QStringLiteral(" / ") + page);
    }

    // Catches a scheme preview that outlives Cancel, an OK that does not reach the window's
    // colours and settings at once, and hotkeys left registered while the dialog is open (or
    // left off after it closed).
    void schemePreviewAndHotkeysAroundTheDialog()
    {
        StartWithSchemes("[Window]\r\nScheme=blue.ini\r\nExitEsc=0\r\n[Hotkeys]\r\nDoWindowShowHide=Ctrl+Alt+K\r\n");
        const TColor blue = Rgb(0, 0, 255);
        const TColor red = Rgb(255, 0, 0);
        QCOMPARE(m_form->ColorScheme().BackColor, blue);
        QCOMPARE(m_registry.registered.size(), size_t(1));

        bool offMeanwhile = false;
        Run<TKavioPrefererenceDialog>("Settings", [&](TKavioPrefererenceDialog& d) {
            offMeanwhile = !m_form->GlobalHotkey().Enabled() && m_registry.registered.empty();
            SelectScheme(d, "Red");
            QCOMPARE(m_form->ColorScheme().BackColor, red);
            d.reject();
        });
        QVERIFY(offMeanwhile);
        QCOMPARE(m_form->ColorScheme().BackColor, blue);
        QCOMPARE(m_registry.registered.size(), size_t(1));

        const int result = Run<TKavioPrefererenceDialog>("Settings", [&](TKavioPrefererenceDialog& d) {
            SelectScheme(d, "Red");
            d.ExitEscapeKey->setChecked(true);
            d.accept();
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(m_form->ColorScheme().BackColor, red);
        QVERIFY(m_form->AppSettings().ExitEsc);
        QCOMPARE(m_form->AppSettings().Scheme, std::string("red.ini"));
        const std::string file = ReadRaw(m_form->Paths().SettingsFile);
        QVERIFY(file.find("Scheme=red.ini\r\n") != std::string::npos);
        QVERIFY(file.find("ExitEsc=1\r\n") != std::string::npos);
        QVERIFY(m_form->GlobalHotkey().Enabled());
        QCOMPARE(m_registry.registered.size(), size_t(1));
    }

    // Catches an editor setting that reaches the file but not the memo pad, and a Cancel that
    // reaches either.
    void editorSettingsReachTheMemoPadOnOk()
    {
        Start();
        const bool numbers = m_form->MemoPad->ShowLineNumber();
        Run<TKavioEditorSettingDialog>("EditorSettings", [](TKavioEditorSettingDialog& d) {
            d.EditorShowLineNumber->setChecked(!d.EditorShowLineNumber->isChecked());
            d.reject();
        });
        QCOMPARE(m_form->MemoPad->ShowLineNumber(), numbers);
        Run<TKavioEditorSettingDialog>("EditorSettings", [](TKavioEditorSettingDialog& d) {
            d.EditorShowLineNumber->setChecked(!d.EditorShowLineNumber->isChecked());
            d.accept();
        });
        QCOMPARE(m_form->MemoPad->ShowLineNumber(), !numbers);
        QVERIFY(ReadRaw(m_form->Paths().SettingsFile).find(numbers ? "ShowLineNumber=0" : "ShowLineNumber=1") !=
                std::string::npos);
    }

    // Catches an opacity preview that the window's own rules overwrite while it runs, or that
    // stays on the window afterwards.
    void opacityPreviewHoldsOffTheWindowsRules()
    {
        WriteSettings("[Window]\r\nAlphaValue=100\r\n");
        Start();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->PreviewOpacity(200);
        QCOMPARE(qRound(m_form->windowOpacity() * 255), 200);
        TMemIniFileEx ini(m_form->Paths().SettingsFile);
        m_form->ApplySettings(ini);
        QCOMPARE(qRound(m_form->windowOpacity() * 255), 200);
        m_form->PreviewOpacity(std::nullopt);
        QCOMPARE(qRound(m_form->windowOpacity() * 255), m_form->isActiveWindow() ? 255 : 100);
    }

    // Catches a move that loses or leaves files, a library whose books and pages go missing
    // after it, a location file that still names the old folder, and settings written by the
    // same OK into the old folder.
    void movingThePersonalFolderKeepsTheLibrary()
    {
        m_env.logonName = "someone";
        Start();
        Type("kept text");
        m_form->SaveActivePage();
        const std::string oldDir = m_form->Paths().PersonalDir;
        const std::string page = fs::ExtractFileName(PagePath(0));
        const std::string target = m_dir->path() + "moved/deeper/";

        const int result = Run<TKavioPrefererenceDialog>("Settings", [&](TKavioPrefererenceDialog& d) {
            d.PersonalDir->setText(QString::fromStdString(target));
            d.ExitEscapeKey->setChecked(true);
            d.accept();
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
        QCOMPARE(m_form->Paths().PersonalDir, target);
        QCOMPARE(m_form->Paths().SettingsFile, target + "Kavio.ini");
        QVERIFY(ReadRaw(target + "Kavio.ini").find("ExitEsc=1\r\n") != std::string::npos);
        QVERIFY(ReadRaw(AppFolder() + "Kavio.ini").find("someone=" + target) != std::string::npos);
        QVERIFY(std::filesystem::is_empty(oldDir) || !std::filesystem::exists(oldDir));
        QCOMPARE(fs::ExtractFileName(PagePath(0)), page);
        QCOMPARE(PagePath(0).rfind(target, 0), size_t(0));
        QCOMPARE(m_form->MemoPad->TextCp(), std::string("kept text"));

        // A target that holds another library is refused: the dialog stays open, nothing moves.
        const std::string other = m_dir->path() + "other/";
        std::filesystem::create_directories(other);
        WriteRaw(other + "Kavio.ini", "[Window]\r\n");
        bool stayedOpen = false;
        Run<TKavioPrefererenceDialog>("Settings", [&](TKavioPrefererenceDialog& d) {
            d.PersonalDir->setText(QString::fromStdString(other));
            d.accept();
            stayedOpen = d.result() != QDialog::Accepted;
            d.reject();
        });
        QVERIFY(stayedOpen);
        QCOMPARE(m_errors.size(), 1);
        m_errors.clear();
        QCOMPARE(m_form->Paths().PersonalDir, target);
        QCOMPARE(ReadRaw(other + "Kavio.ini"), std::string("[Window]\r\n"));
        QVERIFY(kavio::test::Exists(target + page));
    }
};

QTEST_MAIN(PreferencesFormTest)
#include "preferences_test.moc"
