#pragma once

#include "config/app_settings.h"

#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QScrollBar;
class QSpinBox;

namespace kavio::qt {

struct TPreferenceHost;

// The preferences' tab "外観(&W)": the colour scheme, the opacities, the task-bar button and
// tray icon, and the splitter. The scheme and the opacity are shown on the main window while
// they are chosen (through the host).
class TPreferenceLookTab : public QWidget {
    Q_OBJECT
public:
    // The scheme list's first row: no scheme chosen, the desktop's look decides.
    static inline const QString kFollowDesktop = QStringLiteral("デスクトップに合わせる");

    // `host` outlives the tab.
    explicit TPreferenceLookTab(const TPreferenceHost& host, QWidget* parent = nullptr);

    // Selecting the stored scheme shows it on the main window.
    void Load(const TAppSettings& settings);
    // Stores the keys this tab shows into `settings`. With no row selected (the stored scheme
    // is not in the folder) the stored name is kept.
    void Store(TAppSettings& settings) const;
    // The scheme files listed, parallel to the rows of the scheme list.
    const std::vector<std::string>& SchemeFiles() const { return m_schemeFiles; }
    // Lists the scheme folder again and selects the scheme that was selected, if still there.
    void FillSchemeList();
    // Gives the main window's opacity back to its own rules, when it is being previewed.
    void EndOpacityPreview();

    QListWidget* SchemeList = nullptr;
    QPushButton* SchemeDirOpen = nullptr;
    QGroupBox* AlphaGroup = nullptr;
    QScrollBar* AlphaDepthValue = nullptr;
    QScrollBar* AlphaDepthValueSub = nullptr;
    QCheckBox* ShowInTaskBar = nullptr;
    QCheckBox* ShowInTaskTray = nullptr;
    QSpinBox* SplitterSize = nullptr;
    QCheckBox* SplitterDesign = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TaskBarOrTrayClicked(QCheckBox* clicked);
    void UpdateOpacityPreview();

    const TPreferenceHost& m_host;
    std::vector<std::string> m_schemeFiles;
    bool m_filling = false;
    bool m_previewing = false;
};

}  // namespace kavio::qt
