#pragma once

#include "base/error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kavio {
class TMemIniFileEx;
}

namespace kavio::qt {

// The desktop's way of taking key combinations for the whole screen: key grabs on X11, the
// shortcut portal on Wayland desktops.
class HotkeyService {
public:
    virtual ~HotkeyService() = default;
    // Takes `hotkey` for `id`; `name` and `label` (UTF-8) describe it where the desktop shows
    // its shortcuts. Throws EKavioError with the system's reason when it is refused, and
    // EHotkeyUnavailable when this desktop gives no hotkeys at all.
    virtual void Register(int id, uint16_t hotkey, const std::string& name, const std::string& label) = 0;
    virtual void Unregister(int id) = 0;
    // Whether `hotkey` could be taken right now; takes nothing and throws nothing.
    virtual bool CanRegister(uint16_t hotkey) = 0;
    // Why this desktop gives no system-wide keys at all (UTF-8); empty where it gives them.
    virtual std::string WhyUnavailable() { return {}; }

    // Set by the component: the combination registered for `id` was pressed.
    std::function<void(int id)> OnPressed;
    // Set by the component: a registration the desktop answers later was refused.
    std::function<void(const std::string& message)> OnFailed;
};

// This desktop gives no system-wide keys at all; the message names the reason.
class EHotkeyUnavailable : public EKavioError {
public:
    using EKavioError::EKavioError;
};

class TGlobalHotkey;

// One key combination of the component and the command it stands for.
class THotkeyItem {
public:
    // The collection id, 0, 1, 2, ... in order of creation; also the id given to the system.
    int ID() const { return m_id; }
    // The combination is registered with the system right now.
    bool Registered() const { return m_registered; }
    uint16_t HotKey() const { return m_hotKey; }
    // Unregisters the old combination, stores `value` and registers it; an unchanged value
    // leaves the registration alone. A refusal is thrown after the value is stored.
    void SetHotKey(uint16_t value);
    void Register();
    void Unregister();
    void FireHotkey(uint16_t modifiers, uint16_t key);
    // Copies Name, EventLabel and SaveLoad, then the combination through SetHotKey.
    void Assign(const THotkeyItem& source);
    const std::string& GetDisplayName() const { return Name; }

    std::string Name;        // the key in the settings section
    std::string EventLabel;  // shown by the preferences dialog (UTF-8)
    bool SaveLoad = true;    // takes part in LoadHotkeys and SaveHotkeys
    int Tag = 0;             // free number; the main window picks the command by it
    // Fired when the combination is pressed: the item, the system modifiers (1 Alt, 2 Ctrl,
    // 4 Shift, 8 Win) and the key code.
    std::function<void(THotkeyItem& item, uint16_t modifiers, uint16_t key)> OnHotkey;

private:
    friend class TGlobalHotkey;
    THotkeyItem(TGlobalHotkey& owner, int id);

    TGlobalHotkey& m_owner;
    int m_id;
    bool m_registered = false;
    uint16_t m_hotKey = 0;
};

// Key combinations that reach the program from anywhere on the desktop, read from and written
// to a settings section (one key per item, the value the hotkey text). The main window owns an
// enabled one; the preferences dialog an editing copy that is never enabled and registers
// nothing, which still answers CanRegister.
class TGlobalHotkey {
public:
    explicit TGlobalHotkey(std::unique_ptr<HotkeyService> service);
    // Withdraws every registration.
    ~TGlobalHotkey();
    TGlobalHotkey(const TGlobalHotkey&) = delete;
    TGlobalHotkey& operator=(const TGlobalHotkey&) = delete;

    // Appends an item; an empty name becomes "DoHotkey" + its id.
    THotkeyItem& AddItem(std::string name = {}, std::string label = {}, int tag = 0);
    int Count() const { return static_cast<int>(m_items.size()); }
    THotkeyItem& Items(int index) { return *m_items.at(index); }
    THotkeyItem* FindItemByID(int id);
    THotkeyItem* FindItemByName(const std::string& name);

    bool Enabled() const { return m_enabled; }
    // On: every item is registered in order; off: every item is unregistered. Every item is
    // processed; the refusals are then thrown together.
    void SetEnabled(bool on);

    // Registers an item with the system when the component is enabled and the combination is
    // not 0. Throws the system's refusal; the item then stays unregistered. That the desktop
    // gives no hotkeys at all is thrown once a run and afterwards passed over.
    void RegisterItem(THotkeyItem& item);
    void UnregisterItem(THotkeyItem& item);
    // A registered combination was pressed: the item with that id fires.
    void HotkeyReceived(int id, uint16_t modifiers, uint16_t key);
    // Whether `value` could be registered now (a trial registration undone at once); ignores
    // Enabled and throws nothing.
    bool CanRegister(uint16_t value);
    // Why the desktop gives no system-wide keys at all; empty where it gives them.
    std::string WhyUnavailable() const { return m_service->WhyUnavailable(); }

    // Every item with SaveLoad gets the combination stored under its name (none when missing).
    // All items are processed; the refusals are then thrown together.
    void LoadHotkeys(const TMemIniFileEx& ini, const std::string& section);
    void SaveHotkeys(TMemIniFileEx& ini, const std::string& section) const;

    // A registration the desktop refused after the call that asked for it returned.
    std::function<void(const std::string& message)> OnFailed;

private:
    // Runs `step` for each item, collecting the refusals into one error.
    void ForEachItem(const std::function<void(THotkeyItem&)>& step);

    std::unique_ptr<HotkeyService> m_service;
    std::vector<std::unique_ptr<THotkeyItem>> m_items;
    bool m_enabled = true;
    bool m_unavailableReported = false;
};

// The items of the main window (kHotkeyCommands), in their fixed order, each tagged with the
// number of its command.
void AddMainWindowHotkeyItems(TGlobalHotkey& hotkeys);

// The service of the desktop this program runs on: key grabs on X11, the shortcut portal on a
// Wayland session, and otherwise one that says why there are no hotkeys.
std::unique_ptr<HotkeyService> MakeDesktopHotkeyService();

}  // namespace kavio::qt
