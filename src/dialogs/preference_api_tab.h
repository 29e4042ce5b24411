#pragma once

#include "config/app_settings.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace kavio::qt {

// The preferences' tab "A&PI": whether the API is served, on which port, and to which other
// computers.
class TPreferenceApiTab : public QWidget {
    Q_OBJECT
public:
    explicit TPreferenceApiTab(QWidget* parent = nullptr);

    void Load(const TAppSettings& settings);
    // Stores the keys this tab shows into `settings`.
    void Store(TAppSettings& settings) const;
    // The API is on, with no port a client could reach.
    bool PortMissing() const;

    QCheckBox* AcceptAPI = nullptr;
    QSpinBox* APIPortNumber = nullptr;
    QCheckBox* AcceptOther = nullptr;
    QLineEdit* LeaveIPAddress = nullptr;

private:
    void UpdateControls();
};

}  // namespace kavio::qt
