#pragma once

#include "desktop/global_hotkey.h"

#include <QAbstractNativeEventFilter>

#include <map>
#include <vector>

struct xcb_connection_t;

namespace kavio::qt {

// Hotkeys as passive key grabs on the root window of an X display. Each combination is grabbed
// with every state of Caps Lock and Num Lock, so that the locks do not hide it; a combination
// another client holds is refused as a whole. Presses arrive through Qt's native event filter.
class TXcbHotkeyService : public HotkeyService, public QAbstractNativeEventFilter {
public:
    // `connection` is Qt's own connection to the display; it must outlive the service.
    explicit TXcbHotkeyService(xcb_connection_t* connection);
    ~TXcbHotkeyService() override;

    void Register(int id, uint16_t hotkey, const std::string& name, const std::string& label) override;
    void Unregister(int id) override;
    bool CanRegister(uint16_t hotkey) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct TGrab {
        uint16_t hotkey = 0;
        std::vector<uint8_t> keycodes;
        uint16_t modifiers = 0;
    };
    void ReadKeyboard();
    // Grabs every lock variant of the combination; throws the refusal after undoing the
    // variants already taken.
    TGrab Grab(uint16_t hotkey);
    void Ungrab(const TGrab& grab);
    std::vector<uint16_t> LockVariants() const;

    xcb_connection_t* m_connection;
    uint32_t m_root = 0;
    std::map<int, TGrab> m_grabs;
    // The keyboard: keysyms per keycode and the modifier bits of Num Lock, Alt and Super.
    uint8_t m_minKeycode = 8;
    int m_symsPerCode = 0;
    std::vector<uint32_t> m_keysyms;
    uint16_t m_numLock = 0;
    uint16_t m_alt = 0;
    uint16_t m_super = 0;
};

}  // namespace kavio::qt
