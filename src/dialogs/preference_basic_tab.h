#pragma once

#include "config/app_settings.h"

#include <QWidget>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kavio::qt {

struct TPreferenceHost;

// The preferences' tab "基本(&B)": the personal folder, the start and end behaviour, the
// maximised-window rectangle, the title of new pages and what is kept of the window.
class TPreferenceBasicTab : public QWidget {
    Q_OBJECT
public:
    // `host` outlives the tab.
    explicit TPreferenceBasicTab(const TPreferenceHost& host, QWidget* parent = nullptr);

    void Load(const TAppSettings& settings);
    // Stores the keys this tab shows into `settings`.
    void Store(TAppSettings& settings) const;
    // The folder the PersonalDir field names, as a code-page path ending with "/"; throws for
    // a text that names none.
    std::string EnteredPersonalDir() const;

    QLineEdit* PersonalDir = nullptr;
    QToolButton* PersonalDirBrowse = nullptr;
    QCheckBox* HintShortCuts = nullptr;
    QCheckBox* EndQuery = nullptr;
    QCheckBox* ExitEscapeKey = nullptr;
    QCheckBox* StartOnMinimize = nullptr;
    QCheckBox* StartAtLogOn = nullptr;
    QCheckBox* ScreenSnap = nullptr;
    QLabel* MaxSizeShowCaption = nullptr;
    QPushButton* MaxSizeSetNowRect = nullptr;
    QRadioButton* NewPageTitleDefault = nullptr;
    QRadioButton* NewPageTitleFirstLine = nullptr;
    QLineEdit* DefaultTitle = nullptr;
    QLineEdit* BookTitleJointer = nullptr;
    QCheckBox* SaveFormSize = nullptr;
    QCheckBox* SaveShadeState = nullptr;
    QCheckBox* SaveBookIndex = nullptr;

private:
    void BrowsePersonalDir();
    void ShowMaximumRect();

    const TPreferenceHost& m_host;
    TRect m_maxRect;
};

}  // namespace kavio::qt
