#pragma once

#include "desktop/global_hotkey.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QListWidget;

namespace kavio {
class TMemIniFileEx;
}

namespace kavio::qt {

class TShortCutEdit;

// The preferences' tab "ホットキー(&H)": the combination of each global hotkey. It edits a hotkey
// component of its own that is never enabled: it registers nothing and only answers whether a
// combination is free. Where the desktop gives no hotkeys, it lists the command lines that do
// the same, to be bound in the desktop's own keyboard settings.
class TPreferenceHotkeyTab : public QWidget {
    Q_OBJECT
public:
    // `commandLines`: for each hotkey item (by name), the command line that does the same.
    TPreferenceHotkeyTab(std::unique_ptr<HotkeyService> service,
                         const std::vector<std::pair<std::string, QString>>& commandLines,
                         QWidget* parent = nullptr);
    ~TPreferenceHotkeyTab() override;

    // [Hotkeys] into the component; loading registers nothing and refuses nothing.
    void Load(const TMemIniFileEx& ini);
    void Save(TMemIniFileEx& ini) const;
    TGlobalHotkey& Hotkeys() const { return *m_hotkeys; }

    QListWidget* HotkeyList = nullptr;
    QLabel* HotkeyCaption = nullptr;
    TShortCutEdit* TestHotKey = nullptr;
    QLabel* DupeHotkey = nullptr;

private:
    void RowSelected();
    void Edited();
    QString RowText(int row) const;

    std::unique_ptr<TGlobalHotkey> m_hotkeys;
};

}  // namespace kavio::qt
