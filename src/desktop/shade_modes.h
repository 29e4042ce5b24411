#pragma once

#include "config/app_settings.h"

#include <QObject>

namespace kavio::qt {

class TWinShader;

// When the main window rolls up, by the shade mode the user chose:
//   smDisable           nothing rolls it up or down (start-up may, through the shader);
//   smWhenDisactive     it rolls up when the program loses the activation and down when it
//                       gains it;
//   smWhenMouseLeave    it rolls up when the mouse leaves the window and down when the mouse
//                       comes back; the mouse going from one control of the window to another
//                       changes nothing (only a pointer outside the window's bounds rolls it up);
//   smWhenTitleBar      a double click on the title strip toggles it.
// Choosing a mode first unrolls the window.
class TShadeModes : public QObject {
    Q_OBJECT
public:
    // Watches the shader's window for the mouse entering and leaving it.
    explicit TShadeModes(TWinShader& shader);

    TShadeMode Mode() const { return m_mode; }
    void SetMode(TShadeMode mode);

    // A double click on the title strip. True when it toggled the shade (smWhenTitleBar); in
    // the other modes it does nothing and the caller may use the double click otherwise.
    bool TitleDoubleClick();

    void SetApplicationActive(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool PointerInside() const;

    TWinShader& m_shader;
    TShadeMode m_mode = TShadeMode::smDisable;
};

}  // namespace kavio::qt
