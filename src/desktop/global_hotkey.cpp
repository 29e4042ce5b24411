#include "desktop/global_hotkey.h"

#include "base/shortcut_text.h"
#include "config/hotkey_commands.h"
#include "config/ini_file.h"
#include "desktop/hotkey_keys.h"

namespace kavio::qt {
namespace {

std::string RefusalText(const THotkeyItem& item, const std::string& reason)
{
    const std::string label = item.EventLabel.empty() ? item.Name : item.EventLabel;
    return "ホットキー「" + label + "」(" + HotkeyToText(item.HotKey()) + ") を登録できません。\n" + reason;
}

}  // namespace

THotkeyItem::THotkeyItem(TGlobalHotkey& owner, int id) : m_owner(owner), m_id(id) {}

void THotkeyItem::SetHotKey(uint16_t value)
{
    if (value == m_hotKey)
        return;
    if (m_registered)
        Unregister();
    m_hotKey = value;
    Register();
}

void THotkeyItem::Register()
{
    m_owner.RegisterItem(*this);
}

void THotkeyItem::Unregister()
{
    m_owner.UnregisterItem(*this);
}

void THotkeyItem::FireHotkey(uint16_t modifiers, uint16_t key)
{
    if (OnHotkey)
        OnHotkey(*this, modifiers, key);
}

void THotkeyItem::Assign(const THotkeyItem& source)
{
    Name = source.Name;
    EventLabel = source.EventLabel;
    SaveLoad = source.SaveLoad;
    SetHotKey(source.HotKey());
}

TGlobalHotkey::TGlobalHotkey(std::unique_ptr<HotkeyService> service) : m_service(std::move(service))
{
    m_service->OnPressed = [this](int id) {
        const THotkeyItem* item = FindItemByID(id);
        if (item)
            HotkeyReceived(id, SystemModifiers(item->HotKey()), item->HotKey() & kKeyMask);
    };
    m_service->OnFailed = [this](const std::string& message) {
        if (OnFailed)
            OnFailed(message);
    };
}

TGlobalHotkey::~TGlobalHotkey()
{
    try {
        SetEnabled(false);
    } catch (const std::exception&) {
        // Withdrawing cannot be refused; the system drops what is left when the program ends.
    }
    m_service->OnPressed = nullptr;
    m_service->OnFailed = nullptr;
}

THotkeyItem& TGlobalHotkey::AddItem(std::string name, std::string label, int tag)
{
    const int id = static_cast<int>(m_items.size());
    m_items.push_back(std::unique_ptr<THotkeyItem>(new THotkeyItem(*this, id)));
    THotkeyItem& item = *m_items.back();
    item.Name = name.empty() ? "DoHotkey" + std::to_string(id) : std::move(name);
    item.EventLabel = std::move(label);
    item.Tag = tag;
    return item;
}

THotkeyItem* TGlobalHotkey::FindItemByID(int id)
{
    for (auto& item : m_items)
        if (item->ID() == id)
            return item.get();
    return nullptr;
}

THotkeyItem* TGlobalHotkey::FindItemByName(const std::string& name)
{
    for (auto& item : m_items)
        if (item->Name == name)
            return item.get();
    return nullptr;
}

void TGlobalHotkey::ForEachItem(const std::function<void(THotkeyItem&)>& step)
{
    std::string refusals;
    for (auto& item : m_items) {
        try {
            step(*item);
        } catch (const EKavioError& e) {
            if (!refusals.empty())
                refusals += "\n\n";
            refusals += e.what();
        }
    }
    if (!refusals.empty())
        throw EKavioError(refusals);
}

void TGlobalHotkey::SetEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    ForEachItem([on](THotkeyItem& item) { on ? item.Register() : item.Unregister(); });
}

void TGlobalHotkey::RegisterItem(THotkeyItem& item)
{
    if (!m_enabled || item.m_registered || item.m_hotKey == 0)
        return;
    try {
        m_service->Register(item.ID(), item.m_hotKey, item.Name, item.EventLabel);
    } catch (const EHotkeyUnavailable& e) {
        if (m_unavailableReported)
            return;
        m_unavailableReported = true;
        throw EHotkeyUnavailable(std::string("グローバルホットキーを使えません。\n") + e.what());
    } catch (const EKavioError& e) {
        throw EKavioError(RefusalText(item, e.what()));
    }
    item.m_registered = true;
}

void TGlobalHotkey::UnregisterItem(THotkeyItem& item)
{
    if (!item.m_registered)
        return;
    item.m_registered = false;
    m_service->Unregister(item.ID());
}

void TGlobalHotkey::HotkeyReceived(int id, uint16_t modifiers, uint16_t key)
{
    THotkeyItem* item = FindItemByID(id);
    // A press that was under way while the item was withdrawn (or that a portal still sends
    // for a shortcut it keeps bound) belongs to no registration.
    if (item && item->Registered())
        item->FireHotkey(modifiers, key);
}

bool TGlobalHotkey::CanRegister(uint16_t value)
{
    if (value == 0)
        return true;
    try {
        return m_service->CanRegister(value);
    } catch (const std::exception&) {
        return false;
    }
}

void TGlobalHotkey::LoadHotkeys(const TMemIniFileEx& ini, const std::string& section)
{
    ForEachItem([&](THotkeyItem& item) {
        if (item.SaveLoad)
            item.SetHotKey(TextToHotkey(ini.ReadString(section, item.Name, "")));
    });
}

void TGlobalHotkey::SaveHotkeys(TMemIniFileEx& ini, const std::string& section) const
{
    for (const auto& item : m_items)
        if (item->SaveLoad)
            ini.WriteString(section, item->Name, HotkeyToText(item->HotKey()));
}

void AddMainWindowHotkeyItems(TGlobalHotkey& hotkeys)
{
    for (const THotkeyCommandEntry& entry : kHotkeyCommands)
        hotkeys.AddItem(std::string(entry.Key), std::string(entry.Caption), static_cast<int>(entry.Command));
}

}  // namespace kavio::qt
