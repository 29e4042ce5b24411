#pragma once

#include "desktop/play_sound.h"

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace kavio {
class TMemIniFileEx;
}

namespace kavio::qt {

// The preferences' tab "サウンド(&S)": the wave file of each event sound, with a button that
// plays it. It edits a sound component of its own.
class TPreferenceSoundTab : public QWidget {
    Q_OBJECT
public:
    explicit TPreferenceSoundTab(std::unique_ptr<SoundOutput> output, QWidget* parent = nullptr);
    ~TPreferenceSoundTab() override;

    // [Sounds] into the component. The component's own loader takes a missing switch for off,
    // while the window takes it for on: `soundsOn` is the switch as the window reads it, and is
    // what is written back, so the dialog never turns sounds off.
    void Load(const TMemIniFileEx& ini, bool soundsOn);
    void Save(TMemIniFileEx& ini) const;
    TPlaySound& Sounds() const { return *m_sounds; }

    QListWidget* SoundList = nullptr;
    QLabel* SoundCaption = nullptr;
    QLineEdit* SoundPath = nullptr;
    QToolButton* SoundBrowse = nullptr;
    QToolButton* TestPlay = nullptr;

private:
    void RowSelected();
    void PathEdited();
    QString RowText(int row) const;
    void Browse();
    void PlayTestSound();

    std::unique_ptr<TPlaySound> m_sounds;
};

}  // namespace kavio::qt
